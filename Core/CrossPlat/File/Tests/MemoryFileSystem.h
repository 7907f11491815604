#pragma once
// A file system of in-memory files for tests: a base under the archive or the mounts, or the files of the
// loaders. Paths are compared exactly (case-sensitive, like the archive). A folder lists what `dirs` gives
// for it, else the files and folders under it; a folder with neither stops as the disc does.
#include <algorithm>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/File/DirEntryOrder.h"
#include "Core/CrossPlat/File/IFileSystem.h"

namespace TestSupport {

class MemoryFileSystem : public QZCore::File::IFileSystem {
public:
    std::map<std::string, std::vector<u8>> files;
    std::map<std::string, std::list<QZCore::File::DirEntry>> dirs;
    // A file named here reads only its first so many bytes, as on a failing medium: reads beyond come up
    // short.
    std::map<std::string, u64> readable;
    // Every path asked for, in order; the files open now; the disc checks asked for.
    std::deque<std::string> opened;
    int openCount = 0;
    int checkErrorsCalls = 0;

    // Adding, looking up and opening hold a lock: a test may add files while the game's loader threads open
    // others (writing `files` directly is for set-ups before those threads run).
    void Add(const std::string& path, const std::string& data) {
        std::lock_guard<std::mutex> lock(mutex_);
        files[path].assign(data.begin(), data.end());
    }
    void Add(const std::string& path, const std::vector<u8>& data) {
        std::lock_guard<std::mutex> lock(mutex_);
        files[path] = data;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        files.clear();
    }

    // Reads the stored bytes in place: a file is not changed or removed while it is open.
    class File : public QZCore::File::IFile {
    public:
        explicit File(const std::vector<u8>& data, u64 readable = ~0ull) : data_(data), readable_(readable) {}
        u64 GetLength() const override { return data_.size(); }
        u32 Read(void* buffer, u32 length, u64 position) const override {
            const u64 end = std::min<u64>(data_.size(), readable_);
            if (position >= end) return 0;
            u64 n = std::min<u64>(length, end - position);
            std::copy(data_.begin() + position, data_.begin() + position + n, static_cast<u8*>(buffer));
            return static_cast<u32>(n);
        }

    private:
        const std::vector<u8>& data_;
        u64 readable_;
    };

    void CheckErrors(QZCore::Exceptions::ExceptionQueue&, QZCore::Locale::ITranslator*) override { ++checkErrorsCalls; }
    bool FileExists(const std::string& path) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return files.count(path) != 0;
    }
    bool DebugFileExists(const std::string& path) const override { return FileExists(path); }
    QZCore::File::IFile* OpenFile(const std::string& path, bool mustExist) override {
        std::lock_guard<std::mutex> lock(mutex_);
        opened.push_back(path);
        auto it = files.find(path);
        if (it == files.end()) {
            QZ_ASSERT_MSG(!mustExist, "Cannot open file %s", path.c_str());
            return nullptr;
        }
        ++openCount;
        auto limit = readable.find(path);
        return new File(it->second, limit == readable.end() ? ~0ull : limit->second);
    }
    void CloseFile(QZCore::File::IFile* file) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (file) --openCount;
        delete file;
    }
    bool DirectoryExists(const std::string& path) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return DirectoryExistsLocked(path);
    }
    bool DirectoryExistsLocked(const std::string& path) const {
        if (dirs.count(path) != 0) return true;
        for (const auto& f : files) {
            if (f.first.compare(0, path.size(), path) == 0 && f.first.size() > path.size()) return true;
        }
        return false;
    }
    // Listings in the file systems' order: files, then folders, each by name.
    void ReadDirectory(const std::string& path, std::list<QZCore::File::DirEntry>& entries) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = dirs.find(path);
        if (it != dirs.end()) {
            entries = it->second;
            return;
        }
        QZ_ASSERT_MSG(DirectoryExistsLocked(path), "Cannot open directory %s", path.c_str());
        entries.clear();
        std::set<std::string> folders;
        for (const auto& f : files) {
            if (f.first.compare(0, path.size(), path) != 0 || f.first.size() == path.size()) continue;
            const std::string rest = f.first.substr(path.size());
            const size_t slash = rest.find('/');
            QZCore::File::DirEntry entry;
            if (slash == std::string::npos) {
                entry.name = rest;
                entries.push_back(entry);
            } else if (folders.insert(rest.substr(0, slash)).second) {
                entry.isDir = true;
                entry.name = rest.substr(0, slash);
                entries.push_back(entry);
            }
        }
        entries.sort(QZCore::File::DirEntryLess());
    }
    QZCore::File::IFileSystem* CreateMountedFileSystem(const std::string&) const override { return nullptr; }
    void DestroyMountedFileSystem(QZCore::File::IFileSystem*) const override {}

private:
    mutable std::mutex mutex_;
};

}  // namespace TestSupport

using TestSupport::MemoryFileSystem;
