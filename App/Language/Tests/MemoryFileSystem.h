#pragma once
// A file system of in-memory files for the loaders' tests. Paths are compared exactly (case-sensitive, like
// the archive); folders are implied by the files under them.
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>

#include "Core/CrossPlat/File/DirEntryOrder.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"

namespace TestSupport {

class MemoryFile : public QZCore::File::IFile {
public:
    explicit MemoryFile(const std::string& data) : data_(data) {}
    u64 GetLength() const override { return data_.size(); }
    u32 Read(void* buffer, u32 length, u64 position) const override {
        if (position >= data_.size()) return 0;
        const u64 n = std::min<u64>(length, data_.size() - position);
        std::memcpy(buffer, data_.data() + position, n);
        return static_cast<u32>(n);
    }

private:
    std::string data_;
};

class MemoryFileSystem : public QZCore::File::IFileSystem {
public:
    void Add(const std::string& path, const std::string& data) { files_[path] = data; }
    void Remove(const std::string& path) { files_.erase(path); }
    void Clear() { files_.clear(); }

    void CheckErrors(QZCore::Exceptions::ExceptionQueue&, QZCore::Locale::ITranslator*) override {}
    bool FileExists(const std::string& path) const override { return files_.count(path) != 0; }
    bool DebugFileExists(const std::string& path) const override { return FileExists(path); }
    QZCore::File::IFile* OpenFile(const std::string& path, bool) override {
        opened.push_back(path);
        auto found = files_.find(path);
        return found == files_.end() ? nullptr : new MemoryFile(found->second);
    }
    void CloseFile(QZCore::File::IFile* file) override { delete file; }
    bool DirectoryExists(const std::string& path) const override {
        for (const auto& f : files_) {
            if (f.first.compare(0, path.size(), path) == 0) return true;
        }
        return false;
    }
    // Listings in the file systems' order: files, then folders, each by name.
    void ReadDirectory(const std::string& path, std::list<QZCore::File::DirEntry>& entries) override {
        std::set<std::string> dirs;
        for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
            const std::string& f = it->first;
            if (f.compare(0, path.size(), path) != 0) continue;
            const std::string rest = f.substr(path.size());
            const size_t slash = rest.find('/');
            QZCore::File::DirEntry entry;
            if (slash == std::string::npos) {
                entry.name = rest;
                entries.push_back(entry);
            } else if (dirs.insert(rest.substr(0, slash)).second) {
                entry.isDir = true;
                entry.name = rest.substr(0, slash);
                entries.push_back(entry);
            }
        }
        entries.sort(QZCore::File::DirEntryLess());
    }
    IFileSystem* CreateMountedFileSystem(const std::string&) const override { return nullptr; }
    void DestroyMountedFileSystem(IFileSystem*) const override {}

    std::deque<std::string> opened;

private:
    std::map<std::string, std::string> files_;
};

// A queue the test runs by hand.
class ManualQueue : public QZCore::Thread::ITaskQueue {
public:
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
