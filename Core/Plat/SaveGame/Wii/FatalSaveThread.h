#pragma once
#include <atomic>
#include <memory>

#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/Plat/SaveGame/Wii/SaveGameHooks.h"

namespace QZCore {
namespace Thread {
class Event;
class IScheduler;
class Thread;
}  // namespace Thread
namespace SaveGame {

// The thread that only saves: made at start-up, it sleeps until a fatal stop starts it, then runs its work
// once (the save game's StoreKept). A fatal error on any thread thus has what the game kept stored without
// waiting for the main thread or any other, and without the failing thread's stack, which may be small. It runs
// at the critical priority, outside the scheduler's rotation, so that it runs even when the failing thread is the
// scheduler's own.
class FatalSaveThread : public IFatalSaveWriter {
public:
    // Its stack: the storage calls and the fixed texts of the output (they run on 4 KiB).
    static const u32 kStackSize = 0x2000;

    FatalSaveThread(Thread::IScheduler& scheduler, void (*work)());
    // Ends the thread without running the work when it was not started.
    ~FatalSaveThread() override;
    FatalSaveThread(const FatalSaveThread&) = delete;
    FatalSaveThread& operator=(const FatalSaveThread&) = delete;

    void Start() override;
    bool Ended() const override { return ended_; }

private:
    class Task : public Thread::ITask {
    public:
        explicit Task(FatalSaveThread& owner) : ITask("SaveGame::FatalSaveThread::Task"), owner_(owner) {}
        void Execute() override;

    private:
        FatalSaveThread& owner_;
    };

    void (*work_)();
    std::atomic<bool> started_;
    std::atomic<bool> leaving_;
    std::atomic<bool> ended_;
    std::unique_ptr<Thread::Event> wake_;
    Task task_;
    std::unique_ptr<Thread::Thread> thread_;
};

}  // namespace SaveGame
}  // namespace QZCore
