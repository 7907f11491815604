#include "Core/Plat/Thread/Wii/WiiSchedulerTask.h"

#include <mutex>

#include "ConsoleSdk/OS.h"

namespace QZCore {
namespace Thread {

namespace {

// Held while the check runs, so that replacing it (the display clearing it before it goes) waits for a
// check already under way.
std::mutex gTickCheckMutex;
WiiSchedulerTask::TickCheck gTickCheck = nullptr;

void RunTickCheck() {
    std::lock_guard<std::mutex> lock(gTickCheckMutex);
    if (gTickCheck) gTickCheck();
}

bool OsSaysReady(const OSThread* thread) { return OSGetThreadState(thread) == OS_THREAD_STATE_READY; }

}  // namespace

WiiSchedulerTask::WiiSchedulerTask(ReadyQuery isReady)
    : ITask("WiiSchedulerTask"),
      mutex_("WiiSchedulerTask"),
      bumpedThreadIt_(threadList_.end()),
      mainThreadInfo_{OSGetCurrentThread(), PRIORITY_NORMAL, 0},
      terminate_(false),
      isFinished_(false),
      isReady_(isReady ? isReady : ReadyQuery(OsSaysReady)) {
    Insert(mainThreadInfo_);
}

WiiSchedulerTask::~WiiSchedulerTask() { Remove(mainThreadInfo_); }

u32 WiiSchedulerTask::Credits(Priority priority) {
    switch (priority) {
        case PRIORITY_LOWEST:
            return 6;
        case PRIORITY_BELOW_NORMAL:
            return 4;
        case PRIORITY_NORMAL:
            return 3;
        case PRIORITY_ABOVE_NORMAL:
            return 2;
        case PRIORITY_HIGHEST:
            return 1;
        default:
            return 3;
    }
}

void WiiSchedulerTask::SetTickCheck(TickCheck check) {
    std::lock_guard<std::mutex> lock(gTickCheckMutex);
    gTickCheck = check;
}

void WiiSchedulerTask::Insert(ThreadInfo& info) {
    if (info.priority == PRIORITY_CRITICAL) {
        OSSetThreadPriority(info.osThread, kCriticalPriority);
        return;
    }
    OSSetThreadPriority(info.osThread, kManagedPriority);
    info.sliceCount = Credits(info.priority);
    mutex_.Lock();
    threadList_.push_back(&info);
    mutex_.Unlock();
}

void WiiSchedulerTask::Remove(ThreadInfo& info) {
    if (info.priority == PRIORITY_CRITICAL) return;
    mutex_.Lock();
    for (auto it = threadList_.begin(); it != threadList_.end(); ++it) {
        if (*it == &info) {
            if (it == bumpedThreadIt_) bumpedThreadIt_ = threadList_.end();
            threadList_.erase(it);
            break;
        }
    }
    mutex_.Unlock();
}

void WiiSchedulerTask::ChangePriority(ThreadInfo& info, Priority priority) {
    if (info.priority == priority) return;
    mutex_.Lock();
    Remove(info);
    info.priority = priority;
    Insert(info);
    mutex_.Unlock();
}

const ThreadInfo* WiiSchedulerTask::GetLiftedThread() {
    mutex_.Lock();
    const ThreadInfo* lifted = bumpedThreadIt_ == threadList_.end() ? nullptr : *bumpedThreadIt_;
    mutex_.Unlock();
    return lifted;
}

std::vector<const ThreadInfo*> WiiSchedulerTask::GetThreads() {
    mutex_.Lock();
    std::vector<const ThreadInfo*> threads(threadList_.begin(), threadList_.end());
    mutex_.Unlock();
    return threads;
}

void WiiSchedulerTask::Reschedule() {
    mutex_.Lock();
    auto it = threadList_.end();
    if (bumpedThreadIt_ != threadList_.end()) {
        ThreadInfo* lifted = *bumpedThreadIt_;
        OSSetThreadPriority(lifted->osThread, kManagedPriority);
        lifted->sliceCount = Credits(lifted->priority);
        it = bumpedThreadIt_;
        ++it;
        bumpedThreadIt_ = threadList_.end();
    }
    // Walk on from there, wrapping at the end, until a ready thread's credits run out. A full lap in which
    // no count stayed above zero means nothing is ready.
    bool reachedEnd = false;
    bool progressed = false;
    for (;;) {
        if (it == threadList_.end()) {
            if (reachedEnd && !progressed) break;
            reachedEnd = true;
            progressed = false;
            it = threadList_.begin();
            continue;
        }
        ThreadInfo* info = *it;
        if (info->sliceCount > 0) --info->sliceCount;
        if (info->sliceCount > 0) {
            progressed = true;
        } else if (isReady_(info->osThread)) {
            OSSetThreadPriority(info->osThread, kLiftedPriority);
            bumpedThreadIt_ = it;
            break;
        } else {
            info->sliceCount = 1;
        }
        ++it;
    }
    mutex_.Unlock();
}

void WiiSchedulerTask::Execute() {
    while (!terminate_) {
        RunTickCheck();
        Reschedule();
        OSSleepTicks(OSMillisecondsToTicks(1));
    }
    isFinished_ = true;
}

}  // namespace Thread
}  // namespace QZCore
