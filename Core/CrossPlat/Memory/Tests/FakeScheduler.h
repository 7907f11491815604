/*
 * Lets tests observe the locking of code that gets its mutexes from an IScheduler, without real
 * threads. CreateMutex hands out a counting mutex, keeps it in the live list and logs its name; a
 * test then finds it by name and reads its counters. DestroyMutex takes it off the list, logs the
 * name again and deletes it. Thread and event creation return null, so code that needs either
 * cannot run on this scheduler.
 */
#pragma once
// A scheduler whose mutexes only count how they are used.
#include <string>
#include <vector>

#include "Core/CrossPlat/Thread/IScheduler.h"

class CountingMutex : public QZCore::Thread::IMutex {
public:
    explicit CountingMutex(const char* name) : name(name) {}
    void Lock() override {
        ++locks;
        ++held;
    }
    void Unlock() override { --held; }
    std::string name;
    int locks = 0;
    // Back to zero once each Lock has been paired with an Unlock.
    int held = 0;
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
        CountingMutex* m = new CountingMutex(name);
        live.push_back(m);
        created.push_back(name);
        return m;
    }
    void DestroyMutex(QZCore::Thread::IMutex* mutex) override {
        for (size_t i = 0; i < live.size(); ++i) {
            if (live[i] == mutex) live.erase(live.begin() + i);
        }
        // The name is copied before the delete because it is stored inside the mutex.
        destroyed.push_back(static_cast<CountingMutex*>(mutex)->name);
        delete mutex;
    }
    QZCore::Thread::IEvent* CreateEvent() override { return nullptr; }
    void DestroyEvent(QZCore::Thread::IEvent*) override {}

    CountingMutex* Find(const std::string& name) const {
        for (CountingMutex* m : live) {
            if (m->name == name) return m;
        }
        return nullptr;
    }

    std::vector<CountingMutex*> live;
    std::vector<std::string> created;
    std::vector<std::string> destroyed;
};
