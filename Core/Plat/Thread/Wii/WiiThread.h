#pragma once
#include <string>

#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/Plat/Thread/Wii/WiiSchedulerTask.h"

struct OSThread;

namespace QZCore {
namespace Thread {

// A managed thread running one task's Execute() on a stack of its own. Destroying it waits for the task to
// return, so the owner makes the task return first.
class WiiThread : public IThread {
public:
    WiiThread(WiiSchedulerTask& schedulerTask, const std::string& name, ITask& task, u32 stackSize,
              Priority priority);
    ~WiiThread() override;
    WiiThread(const WiiThread&) = delete;
    WiiThread& operator=(const WiiThread&) = delete;

    void SetPriority(Priority priority) override;

    const std::string& GetName() const { return name_; }
    OSThread* GetOSThread() const { return osThread_; }

private:
    static void* Entry(void* param);

    WiiSchedulerTask& schedulerTask_;
    std::string name_;
    u8* stack_;
    u32 stackSize_;
    OSThread* osThread_;
    ITask& task_;
    ThreadInfo threadInfo_;
};

}  // namespace Thread
}  // namespace QZCore
