/*
 * Wraps a scheduler's thread in a non-copyable handle: construction creates the thread,
 * destruction hands it back to the same scheduler, and priority changes go straight to it.
 */
#pragma once
#include <string>

#include "Core/CrossPlat/Thread/IScheduler.h"

namespace QZCore {
namespace Thread {

// Owning handle of a named platform thread running one task's Execute().
class Thread {
public:
    typedef IScheduler::Priority Priority;
    static constexpr Priority PRIORITY_LOWEST = IScheduler::PRIORITY_LOWEST;
    static constexpr Priority PRIORITY_BELOW_NORMAL = IScheduler::PRIORITY_BELOW_NORMAL;
    static constexpr Priority PRIORITY_NORMAL = IScheduler::PRIORITY_NORMAL;
    static constexpr Priority PRIORITY_ABOVE_NORMAL = IScheduler::PRIORITY_ABOVE_NORMAL;
    static constexpr Priority PRIORITY_HIGHEST = IScheduler::PRIORITY_HIGHEST;
    static constexpr Priority PRIORITY_CRITICAL = IScheduler::PRIORITY_CRITICAL;

    Thread(IScheduler& scheduler, const std::string& name, ITask& task, u32 stackSize, Priority priority,
           u32 processor = 0);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void SetPriority(Priority priority) { thread_->SetPriority(priority); }

private:
    // Must outlive this handle, since the destructor still calls it; the count taken on it is
    // informational and does not keep it alive.
    IScheduler& scheduler_;
    IThread* thread_;
};

}  // namespace Thread
}  // namespace QZCore
