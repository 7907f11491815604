#include "App/Network/HTTPTaskFactory.h"

#include "Core/CrossPlat/Thread/Thread.h"

namespace Network {

HTTPTaskFactory::HTTPTaskFactory(QZCore::Thread::IScheduler& scheduler)
    : scheduler_(scheduler), tasksMutex_(scheduler, "HTTPTaskFactory"), initialiser_(nullptr) {}

HTTPTaskFactory::~HTTPTaskFactory() {
    QZCore::Thread::ScopedLock lock(tasksMutex_);
    while (!existingTasks_.empty()) {
        std::multimap<std::string, TaskDetails>::iterator first = existingTasks_.begin();
        first->second.task_->finish_ = true;
        delete first->second.runner_;
        delete first->second.task_;
        existingTasks_.erase(first);
    }
}

}  // namespace Network
