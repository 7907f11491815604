#pragma once
#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/Plat/Thread/Wii/WiiSchedulerTask.h"

struct OSThread;

namespace QZCore {
namespace Thread {

// The console's thread service. Construct it on the main thread: it registers that thread with the
// rotation and starts the scheduler thread, which time-slices the managed threads every millisecond.
class WiiScheduler : public IScheduler {
public:
    static constexpr u32 kSchedulerStackSize = 4096;

    WiiScheduler();
    ~WiiScheduler() override;
    WiiScheduler(const WiiScheduler&) = delete;
    WiiScheduler& operator=(const WiiScheduler&) = delete;

    IThread* CreateThread(const std::string& name, ITask& task, u32 stackSize, Priority priority,
                          u32 processor = 0) override;
    void DestroyThread(IThread* thread) override;
    void SetThreadPriority(IThread* thread, Priority priority) override;
    bool IsMainThread() override;
    IMutex* CreateMutex(const char* name) override;
    void DestroyMutex(IMutex* mutex) override;
    IEvent* CreateEvent() override;
    void DestroyEvent(IEvent* event) override;

    // The check the scheduler thread runs once per tick (the display's frame-buffer integrity checks);
    // null for none.
    static void SetTickCheck(WiiSchedulerTask::TickCheck check) { WiiSchedulerTask::SetTickCheck(check); }

    WiiSchedulerTask& GetSchedulerTask() { return *schedulerTask_; }

private:
    static void* SchedulerEntry(void* param);

    OSThread* mainThreadId_;
    WiiSchedulerTask* schedulerTask_;
    OSThread* schedulerThreadId_;
    u8* schedulerStack_;
};

}  // namespace Thread
}  // namespace QZCore
