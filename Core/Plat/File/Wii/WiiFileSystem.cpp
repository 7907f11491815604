/*
 * Serves the files and folders of the game disc through the DVD library. Names become full disc
 * paths by putting the mount folder in front, and the reads of an open file go in parts through
 * one buffered disc interface. The root file system creates that interface, the file counter and
 * the disc monitor and deletes them again; mounted ones only hold the same pointers, so they have
 * to be destroyed before the root.
 */
#include "Core/Plat/File/Wii/WiiFileSystem.h"

#include <algorithm>
#include <cstring>

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"

namespace QZCore {
namespace File {

// The open count goes up before the open is tried and whatever its outcome, because the destructor
// lowers it unconditionally. Clearing fileInfo_ gives it defined contents before DVDOpen fills it
// in.
WiiFile::WiiFile(const std::string& path, BufferedDiscInterface& disc, DebugFileCount& counter, bool mustExist)
    : path_(path), disc_(disc), counter_(counter), isValid_(false) {
    std::memset(&fileInfo_, 0, sizeof(fileInfo_));
    counter_.IncNumFilesOpen(path_.c_str());
    isValid_ = DVDOpen(path_.c_str(), &fileInfo_) != FALSE;
    QZ_ASSERT_MSG(isValid_ || !mustExist, "Cannot open file %s", path_.c_str());
}

WiiFile::~WiiFile() {
    counter_.DecNumFilesOpen(path_.c_str());
    if (isValid_) DVDClose(&fileInfo_);
}

u64 WiiFile::GetLength() const { return fileInfo_.length; }

// A request that reaches past the end is cut: in a file of 100 bytes, 32 bytes at offset 90
// deliver 10. The disc stays acquired until the last part has arrived.
u32 WiiFile::Read(void* buffer, u32 size, u64 offset) const {
    if (!isValid_ || offset >= fileInfo_.length) return 0;
    u32 remaining = static_cast<u32>(std::min<u64>(size, fileInfo_.length - offset));
    u32 total = remaining;
    u8* out = static_cast<u8*>(buffer);
    counter_.IncNumFilesRead();
    disc_.Acquire();
    while (remaining > 0) {
        u32 n = disc_.ReadNextPart(&fileInfo_, out, remaining, offset, path_.c_str());
        out += n;
        offset += n;
        remaining -= n;
    }
    disc_.Release();
    counter_.DecNumFilesRead();
    return total;
}

WiiFileSystem::WiiFileSystem(const Settings& settings, Thread::IScheduler& threadScheduler)
    : bufferedDiscInterface_(new BufferedDiscInterface(threadScheduler)),
      debugFileCount_(
          new DebugFileCount(settings.maxConcurrentFilesOpen, settings.maxConcurrentFilesRead, threadScheduler)),
      discException_(new WiiDiscException(settings.applicationName, settings.discCheckFileNames[0],
                                          settings.discCheckFileNames[1])),
      nMountedSystems_(0),
      isMount_(false) {
    DVDInit();
}

// mountDir is already a full disc path, as CreateMountedFileSystem passes it through Path. Mounts
// therefore nest: "b" mounted from "a/" becomes "a/b/".
WiiFileSystem::WiiFileSystem(const WiiFileSystem& maker, const std::string& mountDir)
    : bufferedDiscInterface_(maker.bufferedDiscInterface_),
      debugFileCount_(maker.debugFileCount_),
      discException_(maker.discException_),
      mountDir_(mountDir),
      nMountedSystems_(0),
      isMount_(true) {
    // Paths are joined plainly: a folder named without its separator gets one.
    if (!mountDir_.empty() && mountDir_.back() != '/' && mountDir_.back() != '\\') mountDir_ += '/';
}

WiiFileSystem::~WiiFileSystem() {
    QZ_ASSERT_MSG(nMountedSystems_ == 0, "WiiFileSystem destroyed before its %u mounted file systems",
                  nMountedSystems_);
    // The three helpers belong to the root; deleting them here would leave it and its other mounts
    // with dangling pointers.
    if (isMount_) return;
    delete discException_;
    delete bufferedDiscInterface_;
    delete debugFileCount_;
}

void WiiFileSystem::CheckErrors(Exceptions::ExceptionQueue& queue, Locale::ITranslator* translator) {
    // The drive is one: only the root watches it, so a mounted folder of the disc does not tick the monitor
    // a second time in the same frame, and whether the dialog is queued is kept in the monitor itself.
    if (isMount_) return;
    discException_->Tick(0.0f, translator);
    if (discException_->IsError()) {
        if (!discException_->IsRaised()) {
            queue.Insert(*discException_);
            discException_->SetRaised(true);
        }
    } else if (discException_->IsRaised()) {
        queue.Remove(*discException_);
        discException_->SetRaised(false);
    }
}

bool WiiFileSystem::FileExists(const std::string& name) const { return DebugFileExists(name); }

bool WiiFileSystem::DebugFileExists(const std::string& name) const {
    // A path that is not on the disc gives -1. Directories have entry numbers too, so they are
    // ruled out separately.
    s32 entry = DVDConvertPathToEntrynum(Path(name).c_str());
    return entry != -1 && !DVDEntrynumIsDir(entry);
}

IFile* WiiFileSystem::OpenFile(const std::string& name, bool mustExist) {
    WiiFile* file = new WiiFile(Path(name), *bufferedDiscInterface_, *debugFileCount_, mustExist);
    // Deleting the failed file also takes back the open count its constructor added.
    if (!file->IsValid()) {
        delete file;
        return nullptr;
    }
    return file;
}

void WiiFileSystem::CloseFile(IFile* file) { delete file; }

bool WiiFileSystem::DirectoryExists(const std::string& name) const {
    s32 entry = DVDConvertPathToEntrynum(Path(name).c_str());
    return entry != -1 && DVDEntrynumIsDir(entry);
}

void WiiFileSystem::ReadDirectory(const std::string& name, std::list<DirEntry>& dirList) {
    dirList.clear();
    std::string path = Path(name);
    DVDDir dir;
    BOOL opened = DVDOpenDir(path.c_str(), &dir);
    QZ_ASSERT_MSG(opened, "Cannot open directory %s", path.c_str());
    DVDDirEntry entry;
    while (DVDReadDir(&dir, &entry)) {
        DirEntry e;
        e.isDir = entry.isDir != FALSE;
        e.name = entry.name;
        dirList.push_back(e);
    }
    DVDCloseDir(&dir);
}

// The reference and the count taken here are given back by DestroyMountedFileSystem.
IFileSystem* WiiFileSystem::CreateMountedFileSystem(const std::string& dirName) const {
    if (!DirectoryExists(dirName)) return nullptr;
    WiiFileSystem* fs = new WiiFileSystem(*this, Path(dirName));
    fs->IncRefCount();
    ++nMountedSystems_;
    return fs;
}

// Has to be called on the file system that made the mount, since it is that one's count that goes
// down and is checked in its destructor.
void WiiFileSystem::DestroyMountedFileSystem(IFileSystem* fileSystem) const {
    if (!fileSystem) return;
    fileSystem->DecRefCount();
    --nMountedSystems_;
    delete fileSystem;
}

}  // namespace File
}  // namespace QZCore
