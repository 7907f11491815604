#pragma once
// A file system over named byte vectors, for tests that need a base under the archive or the mounts.
#include <algorithm>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/File/IFileSystem.h"

class MemoryFileSystem : public QZCore::File::IFileSystem {
public:
    std::map<std::string, std::vector<u8>> files;
    std::map<std::string, std::list<QZCore::File::DirEntry>> dirs;
    // A file named here reads only its first so many bytes, as on a failing medium: reads beyond come up
    // short.
    std::map<std::string, u64> readable;
    int openCount = 0;
    int checkErrorsCalls = 0;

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
    bool FileExists(const std::string& path) const override { return files.count(path) != 0; }
    bool DebugFileExists(const std::string& path) const override { return FileExists(path); }
    QZCore::File::IFile* OpenFile(const std::string& path, bool mustExist) override {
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
        if (file) --openCount;
        delete file;
    }
    bool DirectoryExists(const std::string& path) const override { return dirs.count(path) != 0; }
    void ReadDirectory(const std::string& path, std::list<QZCore::File::DirEntry>& entries) override {
        auto it = dirs.find(path);
        QZ_ASSERT_MSG(it != dirs.end(), "Cannot open directory %s", path.c_str());
        entries = it->second;
    }
    QZCore::File::IFileSystem* CreateMountedFileSystem(const std::string&) const override { return nullptr; }
    void DestroyMountedFileSystem(QZCore::File::IFileSystem*) const override {}
};
