// The packed archive "data.pak": the directory checks at open, then every lookup, listing, mounted view
// and read a game would make, over whatever the bytes claim.
#include <list>
#include <string>
#include <vector>

#include "Core/CrossPlat/File/PakFileSystem.h"
#include "Core/CrossPlat/File/Tests/HostScheduler.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "fuzz/FuzzSupport.h"

namespace {

using QZCore::File::DirEntry;
using QZCore::File::IFile;
using QZCore::File::IFileSystem;

HostScheduler& Scheduler() {
    static HostScheduler* scheduler = new HostScheduler();
    return *scheduler;
}

void ReadSome(IFileSystem& fs, const std::string& path) {
    fs.FileExists(path);
    IFile* file = fs.OpenFile(path, false);
    if (file == nullptr) return;
    // A corrupt length may claim anything: read the start, a piece in the middle and past the end.
    const u64 length = file->GetLength();
    std::vector<u8> buffer(4096);
    file->Read(buffer.data(), static_cast<u32>(buffer.size()), 0);
    file->Read(buffer.data(), 100, length / 2);
    file->Read(buffer.data(), 16, length);
    fs.CloseFile(file);
}

void Walk(IFileSystem& fs, const std::string& dir, int depth, int& budget) {
    if (depth > 6 || --budget <= 0) return;
    fs.DirectoryExists(dir);
    std::list<DirEntry> entries;
    fs.ReadDirectory(dir, entries);
    for (const DirEntry& e : entries) {
        if (--budget <= 0) return;
        const std::string path = dir + "/" + e.name;
        if (e.isDir) {
            Walk(fs, path, depth + 1, budget);
        } else {
            ReadSome(fs, path);
        }
    }
}

void Run(const uint8_t* data, size_t size) {
    MemoryFileSystem base;
    base.files["data.pak"].assign(data, data + size);
    QZCore::File::PakFileSystem pak(base, "data.pak", Scheduler());
    if (!pak.IsOpen()) return;
    // The sample disc's folders and files, and names a lookup must survive.
    int budget = 200;
    for (const char* dir : {"Navigation", "language", "engine", "a", "emptydir", "sounds"}) Walk(pak, dir, 0, budget);
    for (const char* path : {"Navigation/root.xml", "engine/version.txt", "language/ui_en-gb.xml", "readme.txt", "",
                             "/", "//", "a/", "a//b", "Navigation/", "..", "a\\b"}) {
        ReadSome(pak, path);
        pak.DirectoryExists(path);
    }
    for (const char* dir : {"Navigation", "language", "a"}) {
        IFileSystem* view = pak.CreateMountedFileSystem(dir);
        if (view == nullptr) continue;
        ReadSome(*view, "root.xml");
        ReadSome(*view, "ui_en-gb.xml");
        std::list<DirEntry> entries;
        view->ReadDirectory("b", entries);
        pak.DestroyMountedFileSystem(view);
    }
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr, "")
