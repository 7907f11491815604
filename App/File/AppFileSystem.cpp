/*
 * Sends a path to the file systems mounted under its prefix. A lookup goes through GetMountSystem,
 * which splits the path and picks the mount, and CopyMount, which copies that mount's list under
 * the mutex; the copy is then asked with the lock released. Mounting and unmounting are tasks that
 * edit the same table under that mutex, run at once or by a queue. An opened file is remembered
 * with the file system that gave it, so closing needs no path. Each list entry holds one reference
 * count.
 */
#include "App/File/AppFileSystem.h"

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/File/DirEntryOrder.h"
#include "Core/CrossPlat/Util/StringFunc.h"

namespace FileUtils {

using QZCore::File::DirEntry;
using QZCore::File::IFile;
using QZCore::File::IFileSystem;

AppFileSystem::AppFileSystem(QZCore::Thread::IScheduler& threadScheduler) : mutex_(threadScheduler, "AppFileSystem") {}

AppFileSystem::~AppFileSystem() {
    for (MountedFileSystem& mount : mountedFileSystems_) {
        // A file system mounted twice stands in the lists twice and gives back two counts.
        for (IFileSystem* fs : mount.fileSystemList_) fs->DecRefCount();
    }
}

AppFileSystem::MountFileSystemTask::MountFileSystemTask(AppFileSystem& fileSystem, IFileSystem* fileSystemToAdd,
                                                        const std::string& mountName)
    : ITask("MountFileSystemTask"), fileSystem_(fileSystem), fileSystemToAdd_(fileSystemToAdd), mountname_(mountName) {}

void AppFileSystem::MountFileSystemTask::Execute() {
    QZCore::Thread::ScopedLock lock(fileSystem_.mutex_);
    // The count goes up when the task runs, not when it is queued, so the caller must keep the
    // file system alive until then.
    fileSystemToAdd_->IncRefCount();
    for (MountedFileSystem& mount : fileSystem_.mountedFileSystems_) {
        // The name must match exactly, case included, to join an existing mount; the new file
        // system goes last and so is asked last.
        if (mount.mountName_ == mountname_) {
            mount.fileSystemList_.push_back(fileSystemToAdd_);
            return;
        }
    }
    MountedFileSystem mount;
    mount.mountName_ = mountname_;
    mount.fileSystemList_.push_back(fileSystemToAdd_);
    fileSystem_.mountedFileSystems_.push_back(mount);
}

AppFileSystem::UnmountFileSystemTask::UnmountFileSystemTask(AppFileSystem& fileSystem, IFileSystem* fileSystemToRemove)
    : ITask("UnmountFileSystemTask"), fileSystem_(fileSystem), fileSystemToRemove_(fileSystemToRemove) {}

void AppFileSystem::UnmountFileSystemTask::Execute() {
    QZCore::Thread::ScopedLock lock(fileSystem_.mutex_);
    // The search covers all mounts, and a file system found three times loses three counts. A
    // mount whose list runs empty keeps its name and place: opening through it fails, while
    // reading a folder through it gives an empty list instead of the assertion.
    for (MountedFileSystem& mount : fileSystem_.mountedFileSystems_) {
        for (auto it = mount.fileSystemList_.begin(); it != mount.fileSystemList_.end();) {
            if (*it == fileSystemToRemove_) {
                (*it)->DecRefCount();
                it = mount.fileSystemList_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void AppFileSystem::MountFileSystem(const std::string& mountName, IFileSystem* fs, QZCore::Thread::ITaskQueue* queue) {
    QZ_ASSERT_MSG(fs != nullptr, "AppFileSystem: mounting no file system as \"%s\"", mountName.c_str());
    MountFileSystemTask* task = new MountFileSystemTask(*this, fs, mountName);
    // A queued task outlives this call, so it is made on the heap and holds its own copy of the
    // mount name.
    if (queue) {
        queue->Insert(*task);
        queue->DeleteAfterExecution(task);
    } else {
        task->Execute();
        delete task;
    }
}

void AppFileSystem::UnmountFileSystem(IFileSystem* fs, QZCore::Thread::ITaskQueue* queue) {
    UnmountFileSystemTask* task = new UnmountFileSystemTask(*this, fs);
    if (queue) {
        queue->Insert(*task);
        queue->DeleteAfterExecution(task);
    } else {
        task->Execute();
        delete task;
    }
}

const AppFileSystem::MountedFileSystem* AppFileSystem::GetMountSystem(const std::string& path, std::string& localPath,
                                                                      bool normaliseSeparator) const {
    // For "PAK:/a" p is 3, the prefix is "PAK:/" and localPath is "a"; the separator stays in the
    // prefix because it is part of the mount's name.
    size_t p = path.find(":\\");
    if (p == std::string::npos) p = path.find(":/");
    std::string prefix;
    if (p != std::string::npos) {
        prefix = path.substr(0, p + 2);
        localPath = path.substr(p + 2);
    } else {
        localPath = path;
    }
    for (const MountedFileSystem& mount : mountedFileSystems_) {
        std::string request = prefix;
        // Only the separator is swapped, so "PAK:\" is compared as "PAK:/". back() on an empty
        // string is undefined, hence the two checks.
        if (normaliseSeparator && !request.empty() && !mount.mountName_.empty()) {
            request.back() = mount.mountName_.back();
        }
        if (QZCore::Util::CStrCompareCi(request.c_str(), mount.mountName_.c_str(), static_cast<s32>(request.size()))) {
            return &mount;
        }
    }
    return nullptr;
}

bool AppFileSystem::CopyMount(const std::string& path, std::string& localPath, bool normaliseSeparator,
                              std::vector<IFileSystem*>& fileSystems) const {
    QZCore::Thread::ScopedLock lock(mutex_);
    const MountedFileSystem* mount = GetMountSystem(path, localPath, normaliseSeparator);
    if (!mount) return false;
    fileSystems.assign(mount->fileSystemList_.begin(), mount->fileSystemList_.end());
    return true;
}

template <typename Ask>
IFileSystem* AppFileSystem::FirstToAnswer(const std::string& path, bool normaliseSeparator, Ask ask) const {
    std::string local;
    std::vector<IFileSystem*> fileSystems;
    // When no mount has the name the list stays empty and the loop is skipped, so the result needs
    // no check.
    CopyMount(path, local, normaliseSeparator, fileSystems);
    for (IFileSystem* fs : fileSystems) {
        if (ask(*fs, local)) return fs;
    }
    return nullptr;
}

void AppFileSystem::CheckErrors(QZCore::Exceptions::ExceptionQueue& queue, QZCore::Locale::ITranslator* translator) {
    // The table is copied under the mutex (a mount task may change it on the loader thread meanwhile); the
    // file systems report their errors outside it.
    std::vector<IFileSystem*> all;
    {
        QZCore::Thread::ScopedLock lock(mutex_);
        for (const MountedFileSystem& mount : mountedFileSystems_) {
            all.insert(all.end(), mount.fileSystemList_.begin(), mount.fileSystemList_.end());
        }
    }
    for (IFileSystem* fs : all) fs->CheckErrors(queue, translator);
}

bool AppFileSystem::FileExists(const std::string& name) const { return DebugFileExists(name); }

bool AppFileSystem::DebugFileExists(const std::string& name) const {
    return FirstToAnswer(name, false, [](IFileSystem& fs, const std::string& local) { return fs.FileExists(local); }) !=
           nullptr;
}

IFile* AppFileSystem::OpenFile(const std::string& fileName, bool mustExist) {
    IFile* file = nullptr;
    IFileSystem* owner = FirstToAnswer(fileName, true, [&file](IFileSystem& fs, const std::string& local) {
        // Asked with false, so that a miss in one file system leaves the next its turn; mustExist
        // counts only after all have failed.
        file = fs.OpenFile(local, false);
        return file != nullptr;
    });
    if (owner != nullptr) {
        QZCore::Thread::ScopedLock lock(mutex_);
        openFiles_[file] = owner;
        return file;
    }
    QZ_ASSERT_MSG(!mustExist, "Cannot open file %s", fileName.c_str());
    return nullptr;
}

void AppFileSystem::CloseFile(IFile* file) {
    if (!file) return;
    IFileSystem* owner;
    {
        QZCore::Thread::ScopedLock lock(mutex_);
        auto it = openFiles_.find(file);
        QZ_ASSERT_MSG(it != openFiles_.end(), "AppFileSystem: closing a file it did not open");
        owner = it->second;
        // The entry goes before the file is closed: once closed, its address may be handed out
        // again to an open on another thread, and a late erase would drop that new entry.
        openFiles_.erase(it);
    }
    owner->CloseFile(file);
}

bool AppFileSystem::DirectoryExists(const std::string& name) const {
    return FirstToAnswer(name, false, [](IFileSystem& fs, const std::string& local) {
               return fs.DirectoryExists(local);
           }) != nullptr;
}

void AppFileSystem::ReadDirectory(const std::string& name, std::list<DirEntry>& dirList) {
    dirList.clear();
    std::string local;
    std::vector<IFileSystem*> fileSystems;
    const bool found = CopyMount(name, local, false, fileSystems);
    QZ_ASSERT_MSG(found, "AppFileSystem: no mount for the folder %s", name.c_str());
    for (IFileSystem* fs : fileSystems) {
        // Only file systems that have the folder are asked for it (a disc stops on a missing one).
        if (!fs->DirectoryExists(local)) continue;
        std::list<DirEntry> part;
        fs->ReadDirectory(local, part);
        // merge needs both lists sorted by the same rule, and unique drops only equal neighbours.
        // Of two equal entries the one from the file system mounted earlier stays, since merge
        // puts it first.
        part.sort(QZCore::File::DirEntryLess());
        dirList.merge(part, QZCore::File::DirEntryLess());
    }
    dirList.unique(QZCore::File::DirEntryEqual);
}

IFileSystem* AppFileSystem::CreateMountedFileSystem(const std::string&) const { return nullptr; }

void AppFileSystem::DestroyMountedFileSystem(IFileSystem*) const {}

}  // namespace FileUtils
