#pragma once
// The HTTP request tasks of a network-capable console, each on a thread of its own, kept under a name. On
// this console nothing makes one (the global factory stays null); only the data and the shutdown are here,
// so that a network-capable build can add the rest.
#include <atomic>
#include <map>
#include <string>

#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/Mutex.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Thread {
class IScheduler;
class Thread;
}  // namespace Thread
}  // namespace QZCore

namespace Network {

class HTTPInitialiser;

// One HTTP exchange. A running task stops once finish_ is set.
class HTTPTask : public QZCore::Thread::ITask {
public:
    HTTPTask() : ITask("HTTPTask") {}
    void Execute() override {}

    void* bodyWriter_ = nullptr;
    void* responseParser_ = nullptr;
    std::string uri_;
    std::string method_;
    std::string address_;
    u16 port_ = 0;
    std::atomic<bool> sendReady_{false};
    std::atomic<bool> sendComplete_{false};
    std::atomic<bool> responseComplete_{false};
    std::atomic<bool> connectionClosed_{false};
    std::atomic<bool> finish_{false};
    std::atomic<bool> terminated_{false};
    std::string statusLine_;
};

class HTTPTaskFactory {
public:
    struct TaskDetails {
        HTTPTask* task_;                  // owned
        bool inUse_;                      // lent out
        QZCore::Thread::Thread* runner_;  // owned: the thread running the task
    };

    explicit HTTPTaskFactory(QZCore::Thread::IScheduler& scheduler);
    // For every task, in name order: tells it to finish, ends its thread (waiting for it), deletes it.
    ~HTTPTaskFactory();
    HTTPTaskFactory(const HTTPTaskFactory&) = delete;
    HTTPTaskFactory& operator=(const HTTPTaskFactory&) = delete;

protected:
    QZCore::Thread::IScheduler& scheduler_;
    std::multimap<std::string, TaskDetails> existingTasks_;
    QZCore::Thread::Mutex tasksMutex_;
    HTTPInitialiser* initialiser_;
};

}  // namespace Network
