#pragma once
#include <atomic>
#include <list>
#include <string>
#include <vector>

#include "Core/CrossPlat/File/IWriteableFileSystem.h"
#include "Core/CrossPlat/Thread/Mutex.h"
#include "Core/Plat/SaveGame/Wii/KeptImage.h"

namespace QZCore {
namespace File {

class WiiWriteableFileSystem;

// A file of a save container: a window on the container's buffer. Reads and writes only copy bytes in
// memory, under the container's lock, and stay inside the window. What a handle wrote counts as kept once the
// handle is closed: from then on the container's saves, and a fatal stop, store it.
class WiiWriteableFile : public IWriteableFile {
public:
    // `index` is the file's place in the declaration; `held` counts the bytes at the window's start that hold
    // the file's contents (see GetLength).
    WiiWriteableFile(WiiWriteableFileSystem& owner, u32 index, u8* buffer, u32 size, u32* held);

    // Copies up to `length` bytes to `position` in the window; returns the bytes copied (those that fit).
    u32 Write(const void* data, u32 length, u64 position) override;
    // Keeps what the handle wrote (see the class).
    ~WiiWriteableFile() override;
    // The bytes that hold the file's contents: the whole window, except for a container that found no whole
    // copy on storage, whose files hold nothing until they are written.
    u64 GetLength() const override;
    // Copies up to `length` bytes from `position` in the window; returns the bytes copied.
    u32 Read(void* buffer, u32 length, u64 position) const override;

private:
    WiiWriteableFileSystem& owner_;
    u32 index_;
    u8* buffer_;
    u32 size_;
    u32* held_;
    u64 writes_;  // writes through this handle, not yet kept
};

// A fixed set of named files of fixed sizes, held in one zero-initialised buffer and stored on the console
// storage. The container never touches the storage by itself: the save game loads, creates, saves and deletes it
// together with the save data.
//
// The stored file is the files back to back, then at least kTrailerSize spare bytes up to a multiple of 32,
// which end every copy a save writes with its trailer (big-endian): the tag kCheckTag, the copy's generation and
// a CRC-32 of the files' bytes, the tag and the generation (the save data's checksum). Two copies are kept, under
// the container's name and SecondName, written in turn: each save writes the next generation over the older
// copy, so that a copy damaged on storage, or cut off by the power, leaves the other one whole.
//
// A copy is whole when it has the stored length, its trailer holds and its files hold only what the game can
// write (CheckContentWith); also taken as whole, as generation 0, are a copy of the first form (kFirstCheckTag,
// the CRC-32 of the files' bytes, zeros) and one whose spare bytes are all zero, as saves wrote them before the
// check value: that one only under the container's own name with no second copy beside it (the game then wrote
// one copy; the first save after it writes over both names), and only while the save data say that no copy with
// a trailer was ever stored (AcceptUnchecked). Loading takes the newest whole copy; every other copy is damaged:
// kept aside (AsideName) and told, and no record of it is used.
class WiiWriteableFileSystem : public IWriteableFileSystem {
public:
    struct FileStructureInfo {
        FileStructureInfo(const std::string& name, u32 size) : fileName(name), fileSize(size) {}
        ~FileStructureInfo() {}
        std::string fileName;  // full name with "/" separators, compared exactly
        u32 fileSize;
    };
    struct FullFileStructureInfo : FileStructureInfo {
        FullFileStructureInfo(const FileStructureInfo& info, u32 offset) : FileStructureInfo(info), startOffset(offset) {}
        u32 startOffset;  // the sum of the sizes of the files declared before
    };

    // `threadScheduler` makes the lock that keeps a save from copying the buffer while a file is written.
    WiiWriteableFileSystem(const std::vector<FileStructureInfo>& files, const std::string& nandFileName,
                           Thread::IScheduler& threadScheduler);
    ~WiiWriteableFileSystem() override;
    WiiWriteableFileSystem(const WiiWriteableFileSystem&) = delete;
    WiiWriteableFileSystem& operator=(const WiiWriteableFileSystem&) = delete;

    // True when the container is on storage. `failure` is never written.
    bool IsReady(Failure* failure) override;
    bool Aborted() override { return aborted_; }
    IWriteableFile* OpenWriteableFile(const std::string& name, bool flag) override;
    // Files are never added: true when the declared file can be opened.
    bool CreateFile(const std::string& name, bool flag) override;
    // Files are never removed: does nothing.
    bool DeleteFile(const std::string& name) override;
    // A write counts once it is in the buffer; it is stored once a save or a load took the buffer after its
    // handle was closed.
    u64 ChangeCount() const override { return changeCount_; }
    u64 StoredChangeCount() const override { return storedChangeCount_; }

    void CheckErrors(Exceptions::ExceptionQueue& queue, Locale::ITranslator* translator) override;
    bool FileExists(const std::string& name) const override;
    bool DebugFileExists(const std::string& name) const override { return FileExists(name); }
    IFile* OpenFile(const std::string& name, bool flag) override;
    void CloseFile(IFile* file) override;
    bool DirectoryExists(const std::string& name) const override;
    void ReadDirectory(const std::string& name, std::list<DirEntry>& entries) override;
    IFileSystem* CreateMountedFileSystem(const std::string& name) const override;
    void DestroyMountedFileSystem(IFileSystem* fileSystem) const override;

    static constexpr u32 kCheckTag = 0x43484B02;      // "CHK" and the check's version, 2: with the generation
    static constexpr u32 kFirstCheckTag = 0x43484B01;  // version 1: no generation
    static constexpr u32 kTrailerSize = 12;
    // At most this many damaged copies are kept aside at a time, each at most as long as a stored copy's blocks.
    static constexpr u32 kKeptCopies = 2;

    // What the last Load found.
    enum LoadResult {
        LOAD_NONE,     // nothing loaded yet
        LOAD_WHOLE,    // every copy on storage whole: the newest is held
        LOAD_MISSING,  // no copy on storage: the container must be created
        // A damaged copy was kept aside and told (and taken off its name, which the next save writes anew); the
        // container holds the newest whole copy, or, with none left, nothing (its files are empty).
        LOAD_DAMAGED,
        // A copy that could not be read, or a damaged one that could not be kept aside: every copy is left as it
        // is on storage, and the container is neither used nor stored in this run.
        LOAD_UNREADABLE,
    };

    // What the game says of a file's bytes in a stored copy: empty when the game could have written them, else
    // what is wrong with them (for the output). Called on the loading thread, once for each declared file.
    typedef std::string (*ContentCheck)(const std::string& fileName, const u8* bytes, u32 length);
    // Before Load: a copy whose trailer holds is damaged all the same when `check` finds fault with a file.
    void CheckContentWith(ContentCheck check) { contentCheck_ = check; }

    // For the save game.
    // Whether a copy whose spare bytes are all zero is taken as one written before the check value (the save
    // data's record says that no copy with a trailer was stored yet). Before Load; true until set.
    void AcceptUnchecked(bool accept) { acceptUnchecked_ = accept; }
    // Whether every copy on storage carries a trailer, for the save data's record: after a load that found one
    // without, until a save has written over it; as the save data said for a container that could not be read.
    bool AllCopiesChecked() const;
    // Reads the stored copies; true when the container can be used (LOAD_WHOLE or LOAD_DAMAGED). The buffer
    // changes only when a whole copy was read, or when damage left none. Says on the output what it did with a
    // damaged copy.
    bool Load();
    LoadResult GetLoadResult() const { return loadResult_; }
    // The name of the second copy, within the storage's 12-character names: the name's first 11 characters and
    // "2" ("1" for a name that already ends so).
    static std::string SecondName(const std::string& name);
    // The names damaged copies are kept under beside the container, within the storage's 12-character names: the
    // name's first characters and ".bad", ".ba2" and ".ba3" for `slot` 0, 1 and 2, used in turn.
    static std::string AsideName(const std::string& name, u32 slot = 0);
    // Stores what the files kept as the next generation, over the older copy, when the container is on
    // storage; true when it was written.
    bool Save() { return Save(false); }
    // The same, creating the container; true when it was written.
    bool Create() { return Save(true); }
    // Deletes both stored copies; the container must be created again. The buffer keeps its contents. True when
    // neither copy is left on storage.
    bool Delete();
    // The length of one stored copy.
    u32 RequiredSpace() const { return static_cast<u32>(bufferSize_); }
    // True when the stored copies must be created (not for a container that could not be read).
    bool RequiresCreate() const { return requiresCreation_ && !unreadable_; }
    void SetAborted(bool aborted) { aborted_ = aborted; }

    // For the fatal stop, on any thread, once no save runs: stores what the files kept and the storage does not
    // hold yet as the next generation, from the image made as it was kept, taking no lock of the game's code.
    // Nothing is kept any more afterwards.
    enum KeptStore { KEPT_NOTHING_NEW, KEPT_STORED, KEPT_NOT_STORED };
    KeptStore StoreKept();

    const std::string& GetNandFileName() const { return nandFileName_; }
    const std::vector<FullFileStructureInfo>& GetFileStructure() const { return fileStructure_; }

private:
    friend class WiiWriteableFile;

    // A stored copy as Load found it.
    struct Copy;

    bool Save(bool create);
    const FullFileStructureInfo* Find(const std::string& name) const;
    // Reads the copy under `name` and tells whether it is whole.
    void Examine(const std::string& name, Copy& copy);
    // Copies the damaged stored copy `name` of `length` bytes to the next free aside name, at most the blocks a
    // stored copy takes, the oldest kept copy removed first when kKeptCopies are kept already; the aside name
    // used, or empty when the copy could not be kept, and then `why` says why (no free name, the oldest could not
    // be removed, the storage did not take the copy). A kept copy is never written over.
    std::string KeepAside(const std::string& name, u32 length, std::string* why);
    // Under mutex_: makes the kept image of what the files hold, keeping, for a file with a handle open that
    // wrote, what the image held of it.
    void Keep();
    // Seals `image` (the files' bytes) as the next generation and writes it over the older copy, then, when the
    // other copy has no trailer, over that one too as the generation after; true when the first was written, and
    // then it counts as stored up to `stamp`.
    bool StoreImage(u8* image, u64 stamp);
    // Seals `image` as `generation` and writes it under names_[target]; true when written.
    bool WriteCopy(u8* image, int target, u32 generation);

    std::vector<FullFileStructureInfo> fileStructure_;
    u8* buffer_;
    s32 bufferSize_;
    u32 contentSize_;  // the files' bytes, before the spare bytes
    // Per file, the bytes that hold its contents (the whole file, or nothing after damage left no whole copy).
    std::vector<u32> heldLength_;
    // Per file, the handles that wrote and are still open.
    std::vector<u32> openWriters_;
    LoadResult loadResult_;
    std::string nandFileName_;
    std::string names_[2];  // the two copies' names
    std::atomic<bool> requiresCreation_;
    std::atomic<bool> aborted_;
    std::atomic<bool> unreadable_;
    bool acceptUnchecked_;
    ContentCheck contentCheck_;
    // The newest copy on storage: its generation and its name's index (-1: none).
    std::atomic<u32> newestGeneration_;
    std::atomic<int> newestCopy_;
    std::atomic<bool> unchecked_[2];  // that copy on storage has no trailer
    std::atomic<u64> changeCount_;        // under mutex_ as it grows
    std::atomic<u64> keptCount_;          // the writes kept (their handles closed), under mutex_
    std::atomic<u64> storedChangeCount_;
    // What the files kept, ready to be stored.
    SaveGame::KeptImage kept_;
    // Guards the buffer, the kept image's making, the held lengths and the open writers: file reads and writes,
    // loads and the image a save takes.
    mutable Thread::Mutex mutex_;
};

}  // namespace File
}  // namespace QZCore
