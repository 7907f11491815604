#pragma once
#include <atomic>
#include <list>
#include <string>
#include <vector>

#include "Core/CrossPlat/File/IWriteableFileSystem.h"
#include "Core/CrossPlat/Thread/Mutex.h"

namespace QZCore {
namespace SaveGame {
class NandReadWrapper;
}
namespace File {

class WiiWriteableFileSystem;

// A file of a save container: a window on the container's buffer. Reads and writes only copy bytes in
// memory, under the container's lock, and stay inside the window.
class WiiWriteableFile : public IWriteableFile {
public:
    // `held` counts the bytes at the window's start that hold the file's contents (see GetLength).
    WiiWriteableFile(WiiWriteableFileSystem& owner, u8* buffer, u32 size, u32* held);

    // Copies up to `length` bytes to `position` in the window; returns the bytes copied (those that fit).
    u32 Write(const void* data, u32 length, u64 position) override;
    ~WiiWriteableFile() override;
    // The bytes that hold the file's contents: the whole window, except for a file that a stored container cut
    // short ended early, up to what was stored of it or written since.
    u64 GetLength() const override;
    // Copies up to `length` bytes from `position` in the window; returns the bytes copied.
    u32 Read(void* buffer, u32 length, u64 position) const override;

private:
    WiiWriteableFileSystem& owner_;
    u8* buffer_;
    u32 size_;
    u32* held_;
};

// A fixed set of named files of fixed sizes, held in one zero-initialised buffer and stored as one file in
// the title's home directory. The container never touches the storage by itself: the save game loads,
// creates, saves and deletes it together with the save data.
//
// The stored file is the files back to back, then zero bytes up to a multiple of 32. When those spare bytes
// leave room, a save puts a check value in their first eight (big-endian): the tag kCheckTag, then the CRC-32
// of the files' bytes (the save data's checksum). A stored file whose spare bytes are all zero (as every save
// wrote them before the check value) is taken without a check.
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
    // A write counts once it is in the buffer; it is stored once a save or a load took the buffer after it.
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

    static const u32 kCheckTag = 0x43484B01;  // "CHK" and the check's version, 1

    // What the last Load found.
    enum LoadResult {
        LOAD_NONE,        // nothing loaded yet
        LOAD_WHOLE,       // the stored file, of its length and with its check value right (or without one)
        LOAD_MISSING,     // no stored file: the container must be created
        // A stored file of another length, or whose check value is wrong: a copy of it is kept aside (see
        // AsideName), the container holds what it stored (a file it cut short ends after its last stored byte)
        // and replaces it at the next save.
        LOAD_DAMAGED,
        // A stored file that could not be read, or not be kept aside: left as it is on storage, and the
        // container is neither used nor stored in this run.
        LOAD_UNREADABLE,
    };

    // For the save game.
    // Reads the stored file; true when the container can be used (LOAD_WHOLE or LOAD_DAMAGED). The buffer
    // changes only when the file's bytes arrived. Says on the output what it did with a damaged file.
    bool Load();
    LoadResult GetLoadResult() const { return loadResult_; }
    // The name a damaged stored file is kept under beside it, within the storage's 12-character names: the
    // name's first characters and ".bad".
    static std::string AsideName(const std::string& name);
    // Stores the buffer when the stored file exists; true when it was written.
    bool Save() { return Save(false); }
    // Stores the buffer, creating the file; true when it was written.
    bool Create() { return Save(true); }
    // Deletes the stored file; the container must be created again. The buffer keeps its contents.
    void Delete();
    u32 RequiredSpace() const { return static_cast<u32>(bufferSize_); }
    // True when the stored file must be created (not for a container that could not be read).
    bool RequiresCreate() const { return requiresCreation_ && !unreadable_; }
    void SetAborted(bool aborted) { aborted_ = aborted; }

    const std::string& GetNandFileName() const { return nandFileName_; }
    const std::vector<FullFileStructureInfo>& GetFileStructure() const { return fileStructure_; }

private:
    friend class WiiWriteableFile;

    bool Save(bool create);
    const FullFileStructureInfo* Find(const std::string& name) const;
    // Whether a stored image of the whole length carries no check value or a right one.
    bool CheckValueHolds(const u8* image) const;
    // Copies the stored file, whose first `first` bytes are `head` and whose handle reads on from there,
    // to the aside name; true when the copy is on storage.
    bool KeepAside(SaveGame::NandReadWrapper& file, const u8* head, u32 first);

    std::vector<FullFileStructureInfo> fileStructure_;
    u8* buffer_;
    s32 bufferSize_;
    u32 contentSize_;  // the files' bytes, before the spare bytes
    // Per file, the bytes that hold its contents (the whole file, but for a file a stored container cut short).
    std::vector<u32> heldLength_;
    LoadResult loadResult_;
    std::string nandFileName_;
    std::atomic<bool> requiresCreation_;
    std::atomic<bool> aborted_;
    std::atomic<bool> unreadable_;
    std::atomic<u64> changeCount_;        // under mutex_ as it grows
    std::atomic<u64> storedChangeCount_;
    // Guards the buffer: file reads and writes, loads and the copy a save takes.
    mutable Thread::Mutex mutex_;
};

}  // namespace File
}  // namespace QZCore
