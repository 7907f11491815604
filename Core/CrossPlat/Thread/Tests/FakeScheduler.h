#pragma once
#include <mutex>
#include <string>

#include "Core/CrossPlat/Thread/IScheduler.h"

// A host scheduler for tests: recursive mutexes that count how deeply they are held. No threads or events.
class FakeMutex : public QZCore::Thread::IMutex {
public:
    void Lock() override {
        mutex_.lock();
        ++depth_;
    }
    void Unlock() override {
        --depth_;
        mutex_.unlock();
    }
    // Only meaningful on the thread that holds the mutex, or when nobody holds it.
    int Depth() const { return depth_; }

    std::recursive_mutex mutex_;
    int depth_ = 0;
};

class FakeScheduler : public QZCore::Thread::IScheduler {
public:
    QZCore::Thread::IThread* CreateThread(const std::string&, QZCore::Thread::ITask&, u32, QZCore::Thread::Priority,
                                          u32) override {
        return nullptr;
    }
    void DestroyThread(QZCore::Thread::IThread*) override {}
    void SetThreadPriority(QZCore::Thread::IThread*, QZCore::Thread::Priority) override {}
    bool IsMainThread() override { return true; }
    QZCore::Thread::IMutex* CreateMutex(const char*) override {
        lastMutex = new FakeMutex();
        return lastMutex;
    }
    void DestroyMutex(QZCore::Thread::IMutex* mutex) override { delete mutex; }
    QZCore::Thread::IEvent* CreateEvent() override { return nullptr; }
    void DestroyEvent(QZCore::Thread::IEvent*) override {}

    FakeMutex* lastMutex = nullptr;
};
