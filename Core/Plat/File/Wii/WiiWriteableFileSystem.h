#pragma once
#include <atomic>
#include <list>
#include <string>
#include <vector>

#include "Core/CrossPlat/File/IWriteableFileSystem.h"
#include "Core/CrossPlat/Thread/Mutex.h"

namespace QZCore {
namespace File {

class WiiWriteableFileSystem;

// A file of a save container: a window on the container's buffer. Reads and writes only copy bytes in
// memory, under the container's lock, and stay inside the window.
class WiiWriteableFile : public IWriteableFile {
public:
    WiiWriteableFile(WiiWriteableFileSystem& owner, u8* buffer, u32 size);

    // Copies up to `length` bytes to `position` in the window; returns the bytes copied (those that fit).
    u32 Write(const void* data, u32 length, u64 position) override;
    ~WiiWriteableFile() override;
    u64 GetLength() const override { return size_; }
    // Copies up to `length` bytes from `position` in the window; returns the bytes copied.
    u32 Read(void* buffer, u32 length, u64 position) const override;

private:
    WiiWriteableFileSystem& owner_;
    u8* buffer_;
    u32 size_;
};

// A fixed set of named files of fixed sizes, held in one zero-initialised buffer and stored as one file in
// the title's home directory. The container never touches the storage by itself: the save game loads,
// creates, saves and deletes it together with the save data.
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

    void CheckErrors(Exceptions::ExceptionQueue& queue, Locale::ITranslator* translator) override;
    bool FileExists(const std::string& name) const override;
    bool DebugFileExists(const std::string& name) const override { return FileExists(name); }
    IFile* OpenFile(const std::string& name, bool flag) override;
    void CloseFile(IFile* file) override;
    bool DirectoryExists(const std::string& name) const override;
    void ReadDirectory(const std::string& name, std::list<DirEntry>& entries) override;
    IFileSystem* CreateMountedFileSystem(const std::string& name) const override;
    void DestroyMountedFileSystem(IFileSystem* fileSystem) const override;

    // For the save game.
    // Reads the stored file. False when it is missing or has the wrong length (then it is deleted and must
    // be created again) or when it could not be read (then it is left alone on storage and the container
    // stays unusable, neither created nor saved, for the rest of the run). The buffer changes only when the
    // whole file arrived.
    bool Load();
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

    std::vector<FullFileStructureInfo> fileStructure_;
    u8* buffer_;
    s32 bufferSize_;
    std::string nandFileName_;
    std::atomic<bool> requiresCreation_;
    std::atomic<bool> aborted_;
    std::atomic<bool> unreadable_;
    // Guards the buffer: file reads and writes, loads and the copy a save takes.
    mutable Thread::Mutex mutex_;
};

}  // namespace File
}  // namespace QZCore
