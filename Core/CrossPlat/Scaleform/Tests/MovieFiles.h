/*
 * Serves byte arrays from a map as the engine's files, and holds tasks until a test asks for them
 * to be run. A test fills the map by path, the code under test opens, reads and closes through the
 * file interface, and a count of open files goes up and down with it. A queued load stays
 * unstarted until the queue is run, on the caller's own thread, so a test can look at the state
 * before and after.
 */
#pragma once
// Files in memory for the Flash layer's tests, benchmarks and fuzz target, and a task queue a test runs by
// hand: of their own, so they stand on the engine's interfaces alone.
#include <algorithm>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"

namespace FlashTest {

class MovieFiles : public QZCore::File::IFileSystem {
public:
    std::map<std::string, std::vector<u8>> files;
    int openCount = 0;

    class File : public QZCore::File::IFile {
    public:
        explicit File(const std::vector<u8>& data) : data_(data) {}
        u64 GetLength() const override { return data_.size(); }
        // Gives what is left when the end comes first: of 10 bytes, a read of 8 at position 6
        // returns 4, and one at 10 or later returns 0.
        u32 Read(void* buffer, u32 length, u64 position) const override {
            if (position >= data_.size()) return 0;
            u64 n = std::min<u64>(length, data_.size() - position);
            std::copy(data_.begin() + long(position), data_.begin() + long(position + n), static_cast<u8*>(buffer));
            return static_cast<u32>(n);
        }

    private:
        // Refers to the map's own bytes: the entry must not be erased or refilled while the file
        // is open.
        const std::vector<u8>& data_;
    };

    void CheckErrors(QZCore::Exceptions::ExceptionQueue&, QZCore::Locale::ITranslator*) override {}
    bool FileExists(const std::string& path) const override { return files.count(path) != 0; }
    bool DebugFileExists(const std::string& path) const override { return FileExists(path); }
    QZCore::File::IFile* OpenFile(const std::string& path, bool) override {
        auto it = files.find(path);
        if (it == files.end()) return nullptr;
        ++openCount;
        return new File(it->second);
    }
    void CloseFile(QZCore::File::IFile* file) override {
        if (file) --openCount;
        delete file;
    }
    bool DirectoryExists(const std::string&) const override { return false; }
    void ReadDirectory(const std::string&, std::list<QZCore::File::DirEntry>& entries) override { entries.clear(); }
    QZCore::File::IFileSystem* CreateMountedFileSystem(const std::string&) const override { return nullptr; }
    void DestroyMountedFileSystem(QZCore::File::IFileSystem*) const override {}
};

class ManualQueue : public QZCore::Thread::ITaskQueue {
public:
    ~ManualQueue() override { RunAll(); }
    void Insert(QZCore::Thread::ITask& task) override { tasks_.push_back(&task); }
    bool Remove(QZCore::Thread::ITask& task) override {
        auto it = std::find(tasks_.begin(), tasks_.end(), &task);
        if (it == tasks_.end()) return false;
        tasks_.erase(it);
        return true;
    }
    bool Contains(QZCore::Thread::ITask* task) override {
        return std::find(tasks_.begin(), tasks_.end(), task) != tasks_.end();
    }
    // A task still queued is only marked, and RunAll deletes it after its turn; one not queued is
    // deleted at once.
    void DeleteAfterExecution(QZCore::Thread::ITask* task) override {
        if (Contains(task)) toDelete_.insert(task);
        else delete task;
    }
    void RunAll() {
        while (!tasks_.empty()) {
            // The task stays at the front while it executes, so a DeleteAfterExecution it makes
            // for itself finds it queued and waits. Tasks it inserts run in this same loop.
            QZCore::Thread::ITask* task = tasks_.front();
            task->Execute();
            tasks_.pop_front();
            if (toDelete_.erase(task)) delete task;
        }
    }

private:
    std::deque<QZCore::Thread::ITask*> tasks_;
    std::set<QZCore::Thread::ITask*> toDelete_;
};

}  // namespace FlashTest
