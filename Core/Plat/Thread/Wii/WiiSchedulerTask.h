#pragma once
#include <atomic>
#include <functional>
#include <list>
#include <vector>

#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/Plat/Thread/Wii/WiiMutex.h"

struct OSThread;

namespace QZCore {
namespace Thread {

// One thread in the scheduler's rotation.
struct ThreadInfo {
    OSThread* osThread;
    Priority priority;
    u32 sliceCount;  // credits left before the thread's next turn
};

// The body of the scheduler thread: every millisecond one managed thread, chosen by per-priority credits, is
// lifted one operating-system priority step above the other managed threads. Critical threads stay out of
// the rotation at a fixed priority above the scheduler.
class WiiSchedulerTask : public ITask {
public:
    // Operating-system priorities (lower runs first).
    static constexpr s32 kCriticalPriority = 13;
    static constexpr s32 kSchedulerPriority = 14;
    static constexpr s32 kLiftedPriority = 15;
    static constexpr s32 kManagedPriority = 16;

    // Whether a thread can run now. The default asks the operating system; tests inject their own.
    typedef std::function<bool(const OSThread*)> ReadyQuery;
    // Called once per tick before the rotation (the display registers its frame-buffer integrity checks).
    typedef void (*TickCheck)();

    explicit WiiSchedulerTask(ReadyQuery isReady = ReadyQuery());
    ~WiiSchedulerTask() override;
    WiiSchedulerTask(const WiiSchedulerTask&) = delete;
    WiiSchedulerTask& operator=(const WiiSchedulerTask&) = delete;

    static u32 Credits(Priority priority);
    // Replaces the check; once it returns, the previous check is neither running nor called again.
    static void SetTickCheck(TickCheck check);

    void Insert(ThreadInfo& info);
    void Remove(ThreadInfo& info);
    void ChangePriority(ThreadInfo& info, Priority priority);
    void Terminate() { terminate_ = true; }
    bool IsFinished() const { return isFinished_; }
    // One tick of the rotation.
    void Reschedule();

    void Execute() override;

    ThreadInfo& GetMainThreadInfo() { return mainThreadInfo_; }
    // The lifted thread, or null.
    const ThreadInfo* GetLiftedThread();
    // The rotation in list order.
    std::vector<const ThreadInfo*> GetThreads();

private:
    std::list<ThreadInfo*> threadList_;
    WiiMutex mutex_;
    std::list<ThreadInfo*>::iterator bumpedThreadIt_;
    ThreadInfo mainThreadInfo_;
    std::atomic<bool> terminate_;
    std::atomic<bool> isFinished_;
    ReadyQuery isReady_;
};

}  // namespace Thread
}  // namespace QZCore
