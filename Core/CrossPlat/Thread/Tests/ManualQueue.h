/*
 * Stores bare task pointers and runs them on the thread that calls RunAll. It takes no references,
 * so a task must stay alive as long as it is queued. Marks for deletion sit in a separate set that
 * is consulted after each run.
 */
#pragma once
// A task queue the test runs by hand: tasks wait until RunAll, in the order inserted.
#include <deque>
#include <set>

#include "Core/CrossPlat/Thread/ITaskQueue.h"

namespace TestSupport {

class ManualQueue : public QZCore::Thread::ITaskQueue {
public:
    // Leftover tasks are run here, so whatever they use must still exist when the queue goes.
    ~ManualQueue() override { RunAll(); }
    void Insert(QZCore::Thread::ITask& task) override { tasks_.push_back(&task); }
    bool Remove(QZCore::Thread::ITask& task) override {
        for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
            if (*it == &task) {
                tasks_.erase(it);
                return true;
            }
        }
        return false;
    }
    bool Contains(QZCore::Thread::ITask* task) override {
        for (auto* t : tasks_) {
            if (t == task) return true;
        }
        return false;
    }
    void DeleteAfterExecution(QZCore::Thread::ITask* task) override {
        if (Contains(task)) {
            toDelete_.insert(task);
        } else {
            delete task;
        }
    }
    void RunAll() {
        while (!tasks_.empty()) {
            QZCore::Thread::ITask* task = tasks_.front();
            task->Execute();
            // Popped only after Execute, so Contains still answers true while the task runs.
            tasks_.pop_front();
            if (toDelete_.erase(task)) delete task;
        }
    }
    size_t Size() const { return tasks_.size(); }

private:
    std::deque<QZCore::Thread::ITask*> tasks_;
    std::set<QZCore::Thread::ITask*> toDelete_;
};

}  // namespace TestSupport
