#pragma once
// A small scheduler for tests: mutexes on the host's primitives, auto-reset events that the console clock
// sees waiting (so the retrace thread can run while the test waits on a fence), no threads.
#include <mutex>

#include "ConsoleSdk/Host.h"
#include "Core/CrossPlat/Thread/IScheduler.h"

class TestMutex : public QZCore::Thread::IMutex {
public:
    void Lock() override { m_.lock(); }
    void Unlock() override { m_.unlock(); }

private:
    std::recursive_mutex m_;
};

class TestEvent : public QZCore::Thread::IEvent {
public:
    void Signal() override {
        std::lock_guard<std::mutex> lock(m_);
        signalled_ = true;
        cv_.NotifyOne();
    }
    void Wait() override {
        std::unique_lock<std::mutex> lock(m_);
        cv_.Wait(lock, [&] { return signalled_; });
        signalled_ = false;
    }

private:
    std::mutex m_;
    Host::ClockCondition cv_;
    bool signalled_ = false;
};

class TestScheduler : public QZCore::Thread::IScheduler {
public:
    QZCore::Thread::IThread* CreateThread(const std::string&, QZCore::Thread::ITask&, u32, QZCore::Thread::Priority,
                                          u32) override {
        return nullptr;
    }
    void DestroyThread(QZCore::Thread::IThread*) override {}
    void SetThreadPriority(QZCore::Thread::IThread*, QZCore::Thread::Priority) override {}
    bool IsMainThread() override { return true; }
    QZCore::Thread::IMutex* CreateMutex(const char*) override { return new TestMutex(); }
    void DestroyMutex(QZCore::Thread::IMutex* m) override { delete m; }
    QZCore::Thread::IEvent* CreateEvent() override { return new TestEvent(); }
    void DestroyEvent(QZCore::Thread::IEvent* e) override { delete e; }
};
