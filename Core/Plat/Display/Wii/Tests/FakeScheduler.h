#pragma once
// The tests' fake scheduler with events that the console clock sees waiting, so the retrace thread can run
// while a test waits on a fence.
#include <mutex>

#include "ConsoleSdk/Host.h"
#include "Core/CrossPlat/Thread/Tests/FakeScheduler.h"

class ClockEvent : public QZCore::Thread::IEvent {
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

class ClockFakeScheduler : public FakeScheduler {
public:
    QZCore::Thread::IEvent* CreateEvent() override { return new ClockEvent(); }
};
