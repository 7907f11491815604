#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Thread/Mutex.h"

namespace QZCore {
namespace File {

// The packed archive ("data.pak", layout in PakFormat.h) as a read-only file system over another file
// system. The archive is opened by the first operation that needs it; its directory area is read in one
// block and searched in place, every offset checked against the block before it is followed. An archive
// that is missing, or whose header or directory area does not hold together, has no files.
//
// Names are found without regard to ASCII letter case; "/" and "\" separate components. A sub-directory
// can be handed out as a file system of its own (a view), which must be destroyed before its maker.
class PakFileSystem : public IFileSystem {
public:
    PakFileSystem(IFileSystem& baseFileSystem, const std::string& pakName, Thread::IScheduler& threadScheduler);
    ~PakFileSystem() override;
    PakFileSystem(const PakFileSystem&) = delete;
    PakFileSystem& operator=(const PakFileSystem&) = delete;

    void CheckErrors(Exceptions::ExceptionQueue& queue, Locale::ITranslator* translator) override;
    bool FileExists(const std::string& name) const override;
    bool DebugFileExists(const std::string& name) const override;
    IFile* OpenFile(const std::string& fileName, bool mustExist) override;
    void CloseFile(IFile* file) override;
    bool DirectoryExists(const std::string& dirName) const override;
    void ReadDirectory(const std::string& dirName, std::list<DirEntry>& dirList) override;
    IFileSystem* CreateMountedFileSystem(const std::string& dirName) const override;
    void DestroyMountedFileSystem(IFileSystem* fileSystem) const override;

    // False once the archive was found missing or refused.
    bool IsOpen() const;
    u32 GetNumMountedSystems() const { return nMountedSystems_; }

    // Compressed entries are inflated through a heap buffer of this many input bytes at a time.
    static const u32 kInflateChunk = 0x10000;

private:
    // What the root and its views share; owned by the root.
    struct Volume {
        IFile* pakFile = nullptr;
        u64 fileLength = 0;
        std::vector<u8> block;  // the directory area, starting with the header
        bool bigEndian = true;
    };
    class PakFile;

    // A view of a sub-directory.
    PakFileSystem(const PakFileSystem& maker, u32 rootEntry);

    bool EnsureOpen() const;
    bool OpenArchive() const;
    // The block offset of the entry a lower-case path names from this file system's root, or 0 when none.
    u32 FindEntry(const std::string& lowerPath, bool allowDirs) const;
    u32 FindInRange(u32 table, u32 low, u32 high, const char* name, size_t length) const;

    IFileSystem& baseFileSystem_;
    std::string pakName_;
    mutable bool notFound_;
    mutable Volume* volume_;          // shared with the views
    mutable u32 volumeRoot_;          // block offset of this file system's root entry
    Thread::Mutex* mutex_;            // guards the first opening; shared with the views
    mutable std::atomic<int> state_;  // 0 unopened, 1 open, 2 not found (or refused)
    mutable u32 nMountedSystems_;
    bool isMount_;
};

}  // namespace File
}  // namespace QZCore
