#pragma once
// A scheduler over host threads for the file and stream tests: real threads, recursive mutexes and
// auto-reset events, nothing of the console.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/CrossPlat/Thread/ITask.h"

class HostMutex : public QZCore::Thread::IMutex {
public:
    void Lock() override { mutex_.lock(); }
    void Unlock() override { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

class HostEvent : public QZCore::Thread::IEvent {
public:
    void Signal() override {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
        cv_.notify_one();
    }
    void Wait() override {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return signalled_; });
        signalled_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

class HostThread : public QZCore::Thread::IThread {
public:
    explicit HostThread(QZCore::Thread::ITask& task) : thread_([&task] { task.Execute(); }) {}
    ~HostThread() override { thread_.join(); }
    void SetPriority(QZCore::Thread::Priority) override {}

private:
    std::thread thread_;
};

class HostScheduler : public QZCore::Thread::IScheduler {
public:
    HostScheduler() : mainThread_(std::this_thread::get_id()) {}
    QZCore::Thread::IThread* CreateThread(const std::string&, QZCore::Thread::ITask& task, u32,
                                          QZCore::Thread::Priority, u32) override {
        return new HostThread(task);
    }
    void DestroyThread(QZCore::Thread::IThread* thread) override { delete thread; }
    void SetThreadPriority(QZCore::Thread::IThread*, QZCore::Thread::Priority) override {}
    bool IsMainThread() override { return std::this_thread::get_id() == mainThread_; }
    QZCore::Thread::IMutex* CreateMutex(const char*) override { return new HostMutex(); }
    void DestroyMutex(QZCore::Thread::IMutex* mutex) override { delete mutex; }
    QZCore::Thread::IEvent* CreateEvent() override { return new HostEvent(); }
    void DestroyEvent(QZCore::Thread::IEvent* event) override { delete event; }

private:
    std::thread::id mainThread_;
};

#include "Core/Plat/Memory/Wii/WiiMemory.h"

// The heaps behind global new and delete take no lock until given mutexes (the platform application does
// that once its scheduler exists). Tests that allocate on several threads call this first.
inline void MakeMemoryThreadSafe() {
    static HostScheduler* scheduler = [] {
        HostScheduler* s = new HostScheduler();
        QZCore::Memory::WiiMemory::EnsureInitialised();
        QZCore::Memory::WiiMemory::CreateMutexes(*s);
        return s;
    }();
    (void)scheduler;
}
