#pragma once
// One file of the save container, read into and written from a program-wide list of entries by tasks on a
// queue: what the high-score tables and the statistics (Scoreboard.h) share, and the game's services they use.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/CrossPlat/File/IWriteableFileSystem.h"
#include "Core/CrossPlat/Thread/Mutex.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Core {
class IPlatApp;
}
namespace File {
class IWriteableFile;
}
namespace Thread {
class ITask;
class ITaskQueue;
class TaskRunner;
}  // namespace Thread
}  // namespace QZCore

namespace Score {

// Loads of tables and statistics wait for the container to be on storage, sleeping kStorageWaitSeconds
// between asks, and give up after kStorageWaitLimit sleeps or once the container is aborted.
extern const u32 kStorageWaitLimit;
extern const double kStorageWaitSeconds;

// The largest score a dance of the track with this id can make in its long or short version; 0 when it is not
// known (no such track in the catalogue).
typedef u32 (*TrackMaximum)(u32 trackId, bool isLong);

// What the tables and the statistics use of the game's services. The start-up code sets them (SetServices,
// Scoreboard.h) as it creates the global services and clears them (all null) at shutdown.
struct Services {
    QZCore::Core::IPlatApp* app = nullptr;  // its scheduler, timer and graphics
    QZCore::Thread::ITaskQueue* saveGameQueue = nullptr;
    QZCore::Thread::ITaskQueue* fileLoaderQueue = nullptr;
    TrackMaximum trackMaximum = nullptr;  // none: only the records no table can hold are dropped
};

// The services as set last.
Services& CurrentServices();

// What a table and the statistics share: one file of the save container, read into and written from a
// program-wide list of entries by tasks on a queue, one operation at a time. A save asked for while another
// operation runs, or before the container is on storage, waits and starts from OperationComplete; it is
// dropped once access is off or the container is aborted.
class ContainerFile {
public:
    virtual ~ContainerFile();
    ContainerFile(const ContainerFile&) = delete;
    ContainerFile& operator=(const ContainerFile&) = delete;

    // True when nothing runs or waits to run; hands a finished load's entries over.
    bool OperationComplete();
    // Whether the last save asked for wrote every entry it held into the container (false while it waits or
    // runs, and for one dropped or refused).
    bool LastSaveWritten() const { return lastSaveWritten_; }
    // Whether that save's entries are on the console storage too. Those that are not yet wait for the
    // container's next store (with the player's data): TellStored says when they are.
    bool LastSaveStored() const;
    // What the file holds, for the run's messages: "high-score table "<name>"" or "statistics".
    virtual std::string Describe() const = 0;
    // Says, once for each file whose save went into a container but not yet onto the storage, what has
    // reached the storage since ("save: <what> written"), or, once saving is off for its container or with
    // `leaving`, that it was not written. Main thread.
    static void TellStored(bool leaving);
    virtual int HandleAccessFailure(QZCore::File::IWriteableFileSystem::Failure failure);
    static void EnableAccess(bool enabled);
    static bool IsAccessEnabled();

    // For the program's end, on the main thread: every table and statistics object with a save waiting or
    // running (finished and not yet told to its owner included) ends it, starting the waiting ones once what
    // runs before them is over, within `seconds` of console time.
    struct Leaving {
        bool saveAsked = false;  // there was such a save
        bool finished = false;   // every one of them ended in time
    };
    static Leaving FinishBeforeLeaving(double seconds);

    // The names of the owner's mutex and of the two tasks, kept for the program's life (literals).
    struct Names {
        const char* owner;
        const char* loader;
        const char* saver;
    };
    struct Owner;
    class LoaderTask;
    class SaveTask;

protected:
    enum Operation { OP_NONE, OP_LOAD, OP_SAVE, OP_PHOTO };

    // The tasks run on the save-game queue or on the loader queue.
    ContainerFile(const Names& names, const std::string& fileName, bool onLoaderQueue);

    // Starts a load when access is on and nothing runs.
    bool StartLoad(QZCore::File::IWriteableFileSystem& files);
    void AskSave(QZCore::File::IWriteableFileSystem& files);
    // A finished load's whole file, on the main thread.
    virtual void TakeLoaded(const std::vector<u8>& bytes) = 0;
    // Writes the entries as they are now, later, into the open file; true when every entry was written.
    virtual std::function<bool(QZCore::File::IWriteableFile&)> EntryWriter() const = 0;
    // Told when the running operation has been released.
    virtual void OperationReleased() {}
    QZCore::Thread::ITaskQueue* Queue() const;
    void StartOperation(QZCore::Thread::ITask* task, Operation operation);

    Names names_;
    std::string filename_;
    bool onLoaderQueue_;
    QZCore::Thread::TaskRunner* runner_;
    Operation operation_;
    std::shared_ptr<Owner> owner_;

    // Forgets the saves that wait to be told stored; for the end of the program, with the entries.
    static void ForgetSaves();

private:
    void StartSave(QZCore::File::IWriteableFileSystem& files);

    QZCore::File::IWriteableFileSystem* pendingSave_;
    bool lastSaveWritten_;
    QZCore::File::IWriteableFileSystem* lastSaveFiles_;  // where the last save went
    u64 lastSaveChange_;  // the container's change count after its writes
    static bool accessEnabled_;
};

// What a running operation's task shares with the table or statistics object that started it.
struct ContainerFile::Owner {
    Owner(const char* name, ContainerFile* file);
    QZCore::Thread::Mutex mutex;
    ContainerFile* object;  // null once the table or the statistics object is gone
};

}  // namespace Score
