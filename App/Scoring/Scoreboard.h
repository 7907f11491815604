#pragma once
// The local high-score tables, one file of ten 32-byte records per track and version plus one for survival,
// in the save container "scoreboards" (every number big-endian):
//   record i at 32 x i: imageFile (12 bytes), name (16 bytes), score (signed 32-bit)
// A text field shorter than its room ends with a NUL; a longer one is cut to the room without NUL.
//
// Loads, saves and photo loads run on the save-game queue, one at a time per table; the screens start one
// and poll OperationComplete. The entries of a table file are shared by every table object of that file;
// they change only on the main thread: a load hands its entries over when OperationComplete sees it
// finished, and a save writes a copy taken when it starts.
#include <functional>
#include <list>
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
namespace Graphics {
class IBitmap;
}
namespace Thread {
class ITaskQueue;
class TaskRunner;
}
}  // namespace QZCore

namespace Score {

// Loads of tables and statistics wait for the container to be on storage, sleeping kStorageWaitSeconds
// between asks, and give up after kStorageWaitLimit sleeps or once the container is aborted.
extern const u32 kStorageWaitLimit;
extern const double kStorageWaitSeconds;

// The largest score a dance of the track with this id can make in its long or short version; 0 when it is not
// known (no such track in the catalogue).
typedef u32 (*TrackMaximum)(u32 trackId, bool isLong);

// What the tables and the statistics use of the game's services. The start-up code sets them as it creates
// the global services and clears them (all null) at shutdown; setting them starts a run, whose dropped records
// are said once each.
struct Services {
    QZCore::Core::IPlatApp* app = nullptr;  // its scheduler, timer and graphics
    QZCore::Thread::ITaskQueue* saveGameQueue = nullptr;
    QZCore::Thread::ITaskQueue* fileLoaderQueue = nullptr;
    TrackMaximum trackMaximum = nullptr;  // none: only the records no table can hold are dropped
};
void SetServices(const Services& services);

// For the save container's check of a stored copy: what is wrong with the bytes of one of its files, the first
// record that a table or the statistics drop as they load ("a record no dance can make: record 3, ..."), or empty.
std::string RecordNoDanceCanMake(const std::string& fileName, const u8* bytes, u32 length);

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

private:
    void StartSave(QZCore::File::IWriteableFileSystem& files);

    QZCore::File::IWriteableFileSystem* pendingSave_;
    bool lastSaveWritten_;
    QZCore::File::IWriteableFileSystem* lastSaveFiles_;  // where the last save went
    u64 lastSaveChange_;  // the container's change count after its writes
    static bool accessEnabled_;
};

class Scoreboard : public ContainerFile {
public:
    struct Entry {
        std::string imageFile;
        std::string name;
        s32 score = 0;
    };
    enum ScoreboardCategory {
        ScoreboardCategory_Short = 0,
        ScoreboardCategory_Long = 1,
        ScoreboardCategory_Neither = 2,
    };
    static const u32 kRecordSize = 32;
    static const u32 kEntries = 10;
    static const u32 kTrackIds = 64;

    // "scoreboards/" + "short/" or "long/" (nothing for Neither) + songID. A track id of 64 or more makes a
    // table that loads, saves and takes nothing.
    Scoreboard(const std::string& songID, ScoreboardCategory category, unsigned long trackUID);
    ~Scoreboard() override;

    // Starts a load when access is on and nothing runs (a second load is ignored); remembers the container
    // for photo loads.
    void Load(QZCore::File::IWriteableFileSystem& files);
    // Starts a save of the entries as they are now. Asked while another operation runs, or before the
    // container is on storage, it waits and starts from OperationComplete; dropped once access is off or
    // the container is aborted.
    void Save(QZCore::File::IWriteableFileSystem& files);
    const std::vector<Entry>& GetEntries() const;
    // Inserts the entry (above equal scores) and returns its position, 0 to 9, or 10 when it did not make
    // the table. Does not save.
    u32 AddEntry(const Entry& entry, QZCore::File::IWriteableFileSystem* fileSystem, QZCore::Graphics::IBitmap* image);
    // A blank 128 x 128 bitmap at once; the entry's photo is loaded into it by later Updates.
    QZCore::Graphics::IBitmap* GetAvatarBitmap(unsigned int index);
    void RemoveBitmap(QZCore::Graphics::IBitmap* bitmap);
    // Advances the photo loads; the bitmap that received its photo in this call, or null.
    QZCore::Graphics::IBitmap* Update();
    // Empties the program-wide entries of every table and the statistics; for the end of the program, while
    // the memory they live in is still there.
    static void ForgetEntries();

    const std::string& GetFileName() const { return filename_; }
    bool IsRefused() const { return refused_; }

    // The file's records in order of score, highest first (equal scores keep their order): whole records; a
    // trailing partial record is dropped, and so is a record that no table can hold (a negative score, a
    // control character in a text field) or no dance can make (a score above `maximum`, when it is not 0).
    // Each record dropped is described in `dropped` when given.
    static void ParseTable(const u8* data, u64 length, std::vector<Entry>& entries, u32 maximum = 0,
                           std::vector<std::string>* dropped = nullptr);
    // Writes the first ten entries into their records and empty records (all zero) after them, so that a
    // record dropped as the file loaded does not come back; bytes after a text's NUL keep what they held.
    static void WriteTable(QZCore::File::IWriteableFile& file, const std::vector<Entry>& entries);

    class SaveImageTask;
    class LoadImageTask;

private:
    struct Photo {
        QZCore::Graphics::IBitmap* bitmap;
        bool inUse;
    };
    struct Job {
        unsigned int index;
        QZCore::Graphics::IBitmap* bitmap;  // null once cancelled
    };

    std::vector<Entry>& List() const;
    std::string Describe() const override { return "high-score table \"" + filename_ + "\""; }
    void TakeLoaded(const std::vector<u8>& bytes) override;
    std::function<bool(QZCore::File::IWriteableFile&)> EntryWriter() const override;
    void OperationReleased() override { lastLoadTask_ = nullptr; }
    QZCore::Graphics::IBitmap* NewPhotoBitmap();

    bool refused_;
    u32 trackUID_;
    ScoreboardCategory category_;
    LoadImageTask* lastLoadTask_;
    QZCore::File::IWriteableFileSystem* loadingFileSystem_;
    QZCore::Graphics::IBitmap* cache_;
    std::list<Photo> images_;
    std::list<Job> jobs_;
    QZCore::Thread::Mutex jobMutex_;
};

class GlobalStats : public ContainerFile {
public:
    struct Entry {
        Entry() : trackID(0), shortTimesPlayed(0), shortHighScore(0), longTimesPlayed(0), longHighScore(0) {}
        explicit Entry(int id)
            : trackID(static_cast<u32>(id)),
              shortTimesPlayed(0),
              shortHighScore(0),
              longTimesPlayed(0),
              longHighScore(0) {}
        u32 trackID;
        u32 shortTimesPlayed;
        u32 shortHighScore;
        u32 longTimesPlayed;
        u32 longHighScore;
    };
    static const u32 kRecordSize = 20;
    static const u32 kRecords = 57;

    GlobalStats();
    ~GlobalStats() override;

    // As for the tables, on the file loader queue.
    void Load(QZCore::File::IWriteableFileSystem& files);
    void Save(QZCore::File::IWriteableFileSystem& files);
    // The program-wide statistics; read and changed in place on the main thread.
    std::vector<Entry>& GetEntries();
    void AddEntry(const Entry& entry);

    // Whole records in order, the first of each track id kept; a trailing partial record is dropped, and so
    // is a record that no track can have (a track id of 64 or more, a best score above the largest signed
    // 32-bit number) or no dance can make (a best score above its track's version's maximum, as `maximum`
    // tells it when given). Each record dropped is described in `dropped` when given.
    static void ParseStats(const u8* data, u64 length, std::vector<Entry>& entries, TrackMaximum maximum = nullptr,
                           std::vector<std::string>* dropped = nullptr);
    // Writes the records, at most 57, and empty records (all zero) after them up to 57, so that a record
    // dropped as the file loaded does not come back; true when every record of the list was written.
    static bool WriteStats(QZCore::File::IWriteableFile& file, const std::vector<Entry>& entries);

private:
    std::string Describe() const override { return "statistics"; }
    void TakeLoaded(const std::vector<u8>& bytes) override;
    std::function<bool(QZCore::File::IWriteableFile&)> EntryWriter() const override;
};

}  // namespace Score
