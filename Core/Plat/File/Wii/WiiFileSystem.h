#pragma once
#include <string>

#include "ConsoleSdk/DVD.h"
#include "Core/CrossPlat/File/DebugFileCount.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/Plat/File/Wii/BufferedDiscInterface.h"
#include "Core/Plat/File/Wii/WiiDiscException.h"

namespace QZCore {
namespace File {

// One file on the disc.
class WiiFile : public IFile {
public:
    WiiFile(const std::string& path, BufferedDiscInterface& disc, DebugFileCount& counter, bool mustExist);
    ~WiiFile() override;
    u64 GetLength() const override;
    // Reads what lies inside the file; returns the bytes delivered.
    u32 Read(void* buffer, u32 size, u64 offset) const override;
    bool IsValid() const { return isValid_; }

private:
    std::string path_;
    BufferedDiscInterface& disc_;
    DebugFileCount& counter_;
    mutable DVDFileInfo fileInfo_;
    bool isValid_;
};

// The game disc as a read-only file system. Directories can be handed out as file systems of their own
// (sharing the disc buffer, the counter and the disc monitor). CheckErrors, called once per frame, puts the
// disc dialog into the exception queue while the drive reports a problem and takes it out afterwards.
class WiiFileSystem : public IFileSystem {
public:
    struct Settings {
        std::string applicationName;
        std::string discCheckFileNames[2];
        u32 maxConcurrentFilesOpen = 0;
        u32 maxConcurrentFilesRead = 0;
    };

    WiiFileSystem(const Settings& settings, Thread::IScheduler& threadScheduler);
    ~WiiFileSystem() override;
    WiiFileSystem(const WiiFileSystem&) = delete;
    WiiFileSystem& operator=(const WiiFileSystem&) = delete;

    void CheckErrors(Exceptions::ExceptionQueue& queue, Locale::ITranslator* translator) override;
    bool FileExists(const std::string& name) const override;
    bool DebugFileExists(const std::string& name) const override;
    IFile* OpenFile(const std::string& name, bool mustExist) override;
    void CloseFile(IFile* file) override;
    bool DirectoryExists(const std::string& name) const override;
    void ReadDirectory(const std::string& name, std::list<DirEntry>& dirList) override;
    IFileSystem* CreateMountedFileSystem(const std::string& dirName) const override;
    void DestroyMountedFileSystem(IFileSystem* fileSystem) const override;

    WiiDiscException& GetDiscException() const { return *discException_; }
    DebugFileCount& GetDebugFileCount() const { return *debugFileCount_; }
    u32 GetNumMountedSystems() const { return nMountedSystems_; }

private:
    WiiFileSystem(const WiiFileSystem& maker, const std::string& mountDir);
    std::string Path(const std::string& name) const { return mountDir_ + name; }

    BufferedDiscInterface* bufferedDiscInterface_;
    DebugFileCount* debugFileCount_;
    WiiDiscException* discException_;
    std::string mountDir_;
    mutable u32 nMountedSystems_;
    bool isMount_;
};

}  // namespace File
}  // namespace QZCore
