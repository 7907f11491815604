#pragma once
#include <list>
#include <string>

#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"

namespace QZCore {
namespace File {

// Lists a directory of any file system in the background; poll IsLoaded(), then GetList() (empty when the
// directory does not exist).
class DirectoryList {
public:
    DirectoryList(const IFileSystem& fileSystem, const std::string& dirName, Thread::ITaskQueue* loaderQueue);
    ~DirectoryList();
    DirectoryList(const DirectoryList&) = delete;
    DirectoryList& operator=(const DirectoryList&) = delete;

    bool IsLoaded() const { return runner_->IsFinished(); }
    const std::list<DirEntry>& GetList() const;

    class LoaderTask : public Thread::ITask {
    public:
        LoaderTask(const IFileSystem& fileSystem, const std::string& dirName);
        void Execute() override;
        const std::list<DirEntry>& GetList() const { return dirList_; }

    private:
        const IFileSystem& fileSystem_;
        std::string dirName_;
        std::list<DirEntry> dirList_;
        bool isFinished_;
    };

private:
    LoaderTask* loaderTask_;
    Thread::TaskRunner* runner_;
};

}  // namespace File
}  // namespace QZCore
