#pragma once
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/Thread/Mutex.h"

namespace FileUtils {

// The file system the whole game reads through: other file systems mounted under names such as "PAK:/" or
// "TRACK:/" (the root mount has the empty name and is always the first). A path may begin with a mount's
// name; the mount's file systems are asked in the order they were mounted and the first that has the file
// wins. Mounting and unmounting can run as tasks on a queue; every change of the table and every lookup
// of it hold the same mutex, so they may run on different threads. The mounted file systems are asked
// outside the mutex: an archive's first open may wait for the disc, and the main thread's per-frame
// CheckErrors, which raises the insert-disc dialog, must never wait behind it. A file system is unmounted
// only once nothing reads through it any more (its owner sees to that), so a lookup never outlives it.
class AppFileSystem : public QZCore::File::IFileSystem {
public:
    explicit AppFileSystem(QZCore::Thread::IScheduler& threadScheduler);
    ~AppFileSystem() override;
    AppFileSystem(const AppFileSystem&) = delete;
    AppFileSystem& operator=(const AppFileSystem&) = delete;

    // With a queue the change happens when the queue runs it; without one, at once.
    void MountFileSystem(const std::string& mountName, QZCore::File::IFileSystem* fs,
                         QZCore::Thread::ITaskQueue* queue);
    void UnmountFileSystem(QZCore::File::IFileSystem* fs, QZCore::Thread::ITaskQueue* queue);

    void CheckErrors(QZCore::Exceptions::ExceptionQueue& queue, QZCore::Locale::ITranslator* translator) override;
    bool FileExists(const std::string& name) const override;
    bool DebugFileExists(const std::string& name) const override;
    QZCore::File::IFile* OpenFile(const std::string& fileName, bool mustExist) override;
    void CloseFile(QZCore::File::IFile* file) override;
    bool DirectoryExists(const std::string& name) const override;
    void ReadDirectory(const std::string& name, std::list<QZCore::File::DirEntry>& dirList) override;
    QZCore::File::IFileSystem* CreateMountedFileSystem(const std::string& name) const override;
    void DestroyMountedFileSystem(QZCore::File::IFileSystem* fileSystem) const override;

    class MountFileSystemTask : public QZCore::Thread::ITask {
    public:
        MountFileSystemTask(AppFileSystem& fileSystem, QZCore::File::IFileSystem* fileSystemToAdd,
                            const std::string& mountName);
        void Execute() override;

    private:
        AppFileSystem& fileSystem_;
        QZCore::File::IFileSystem* fileSystemToAdd_;
        std::string mountname_;
    };

    class UnmountFileSystemTask : public QZCore::Thread::ITask {
    public:
        UnmountFileSystemTask(AppFileSystem& fileSystem, QZCore::File::IFileSystem* fileSystemToRemove);
        void Execute() override;

    private:
        AppFileSystem& fileSystem_;
        QZCore::File::IFileSystem* fileSystemToRemove_;
    };

private:
    struct MountedFileSystem {
        std::string mountName_;
        std::list<QZCore::File::IFileSystem*> fileSystemList_;
    };

    // The mount a path names and the rest of the path; with normaliseSeparator, "NAME:\" also names a
    // mount called "NAME:/". Called with the mutex held.
    const MountedFileSystem* GetMountSystem(const std::string& path, std::string& localPath,
                                            bool normaliseSeparator) const;
    // Under the mutex: the file systems of the mount a path names, in mount order, and the rest of the
    // path; false when no mount has the name.
    bool CopyMount(const std::string& path, std::string& localPath, bool normaliseSeparator,
                   std::vector<QZCore::File::IFileSystem*>& fileSystems) const;
    // Asks the file systems of the mount a path names, in mount order and outside the mutex, with the rest of
    // the path, until one answers yes (`ask(fs, localPath)` true): that one, or null when none does or no mount
    // has the name.
    template <typename Ask>
    QZCore::File::IFileSystem* FirstToAnswer(const std::string& path, bool normaliseSeparator, Ask ask) const;

    std::vector<MountedFileSystem> mountedFileSystems_;
    std::map<QZCore::File::IFile*, QZCore::File::IFileSystem*> openFiles_;
    mutable QZCore::Thread::Mutex mutex_;
};

}  // namespace FileUtils
