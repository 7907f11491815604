#pragma once
#include <string>

#include "Core/CrossPlat/Thread/IScheduler.h"

namespace QZCore {
namespace Thread {

// Owning handle of a named platform thread running one task's Execute().
class Thread {
public:
    Thread(IScheduler& scheduler, const std::string& name, ITask& task, u32 stackSize,
           QZCore::Thread::Priority priority, u32 processor = 0);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void SetPriority(QZCore::Thread::Priority priority) { thread_->SetPriority(priority); }

private:
    IScheduler& scheduler_;
    IThread* thread_;
};

}  // namespace Thread
}  // namespace QZCore
