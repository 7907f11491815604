#pragma once
// A scheduler for tests that run on the test's own threads: it makes no threads, and its mutexes and events
// stand on the host's primitives (the events are the host scheduler's). Mutexes are recursive, remember
// their name and count how they are used.
#include <mutex>
#include <string>
#include <vector>

#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"

class FakeMutex : public QZCore::Thread::IMutex {
public:
    explicit FakeMutex(const char* name = "") : name(name ? name : "") {}
    void Lock() override {
        mutex_.lock();
        ++locks;
        ++held;
    }
    void Unlock() override {
        --held;
        mutex_.unlock();
    }
    // How deeply it is held: only meaningful on the thread that holds it, or when nobody does.
    int Depth() const { return held; }

    std::string name;
    int locks = 0;
    int held = 0;

private:
    std::recursive_mutex mutex_;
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
    QZCore::Thread::IMutex* CreateMutex(const char* name) override {
        std::lock_guard<std::mutex> lock(listMutex_);
        lastMutex = new FakeMutex(name);
        live.push_back(lastMutex);
        created.push_back(lastMutex->name);
        return lastMutex;
    }
    void DestroyMutex(QZCore::Thread::IMutex* mutex) override {
        FakeMutex* m = static_cast<FakeMutex*>(mutex);
        {
            std::lock_guard<std::mutex> lock(listMutex_);
            for (size_t i = 0; i < live.size(); ++i) {
                if (live[i] == m) live.erase(live.begin() + i);
            }
            destroyed.push_back(m->name);
            if (lastMutex == m) lastMutex = nullptr;
        }
        delete m;
    }
    QZCore::Thread::IEvent* CreateEvent() override { return new TestSupport::HostEvent(); }
    void DestroyEvent(QZCore::Thread::IEvent* event) override { delete event; }

    // The first living mutex of that name, or null.
    FakeMutex* Find(const std::string& name) {
        std::lock_guard<std::mutex> lock(listMutex_);
        for (FakeMutex* m : live) {
            if (m->name == name) return m;
        }
        return nullptr;
    }

    FakeMutex* lastMutex = nullptr;
    std::vector<FakeMutex*> live;
    std::vector<std::string> created;
    std::vector<std::string> destroyed;

private:
    std::mutex listMutex_;
};
