#include "Core/CrossPlat/File/DirectoryList.h"

namespace QZCore {
namespace File {

DirectoryList::LoaderTask::LoaderTask(const IFileSystem& fileSystem, const std::string& dirName)
    : ITask("DirectoryList::LoaderTask"), fileSystem_(fileSystem), dirName_(dirName), isFinished_(false) {}

void DirectoryList::LoaderTask::Execute() {
    // Reading a directory changes nothing of the file system; the interface just does not say so.
    IFileSystem& fs = const_cast<IFileSystem&>(fileSystem_);
    if (fs.DirectoryExists(dirName_)) fs.ReadDirectory(dirName_, dirList_);
    isFinished_ = true;
}

DirectoryList::DirectoryList(const IFileSystem& fileSystem, const std::string& dirName, Thread::ITaskQueue* loaderQueue)
    : loaderTask_(new LoaderTask(fileSystem, dirName)), runner_(nullptr) {
    runner_ = new Thread::TaskRunner(loaderTask_, loaderQueue);
}

DirectoryList::~DirectoryList() { delete runner_; }

const std::list<DirEntry>& DirectoryList::GetList() const {
    runner_->CheckCalledIsFinished();
    return loaderTask_->GetList();
}

}  // namespace File
}  // namespace QZCore
