// The save container "scoreboards" as storage hands it back: whatever its length, loaded as whole or damaged (a
// damaged copy kept aside), every declared file read through the container (the stored bytes when the copy, or its
// first bytes, carry a check value that holds, else nothing), listed, and the container saved again: the files'
// bytes, the next generation and their check value.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "App/Main/StartupConfig.h"
#include "ConsoleSdk/NAND.h"
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"
#include "Core/Plat/File/Wii/Tests/ScoreboardsLayout.h"
#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"
#include "fuzz/FuzzSupport.h"

namespace {

using QZCore::File::WiiWriteableFileSystem;

TestSupport::HostScheduler& Scheduler() {
    static TestSupport::HostScheduler* scheduler = new TestSupport::HostScheduler();
    return *scheduler;
}

std::vector<WiiWriteableFileSystem::FileStructureInfo> Layout() {
    std::vector<WiiWriteableFileSystem::FileStructureInfo> files;
    for (const StartupConfig::ScoreboardFile& f : StartupConfig::ScoreboardFiles()) files.emplace_back(f.fileName, f.fileSize);
    return files;
}

std::string Home(const std::string& name) { return std::string(Host::Nand::HomeDir()) + "/" + name; }

void Store(const std::vector<uint8_t>& bytes) {
    static bool rooted = false;
    if (!rooted) {
        Host::Nand::SetRoot(Fuzz::ScratchFolder());
        rooted = true;
    }
    for (const char* name : {"scoreboards2", "scoreboa.bad", "scoreboa.ba2", "scoreboa.ba3"}) NANDDelete(Home(name).c_str());
    if (!Host::Nand::WriteFile(Home("scoreboards"), bytes)) std::abort();
}

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Loads what storage holds and reads every file back: each file holds the stored bytes at its place when the stored
// copy was taken, nothing when it was damaged through; a damaged copy is kept aside, up to two blocks. The files'
// bytes as loaded go to `contents`.
void LoadAndRead(WiiWriteableFileSystem& box, const std::vector<uint8_t>& stored, std::vector<uint8_t>& contents) {
    if (!box.Load()) Fail("a stored container was not taken");
    const bool damaged = box.GetLoadResult() == WiiWriteableFileSystem::LOAD_DAMAGED;
    if (!damaged && box.GetLoadResult() != WiiWriteableFileSystem::LOAD_WHOLE) Fail("an unknown load result");
    if (!damaged && stored.size() != box.RequiredSpace()) Fail("a copy of another length was taken as whole");
    std::vector<uint8_t> aside;
    const bool kept = Host::Nand::ReadFile(Home(WiiWriteableFileSystem::AsideName("scoreboards")), aside);
    const size_t keptLength = std::min<size_t>(stored.size(), 2 * 16384);
    if (damaged && !stored.empty() && (!kept || !std::equal(aside.begin(), aside.end(), stored.begin()) ||
                                       aside.size() != keptLength))
        Fail("a damaged copy was not kept aside");
    contents.clear();
    bool taken = false;
    for (const auto& f : box.GetFileStructure()) {
        QZCore::File::IFile* file = box.OpenFile(f.fileName, false);
        if (file == nullptr) Fail("a declared file cannot be opened");
        const u64 length = file->GetLength();
        if (length != 0 && length != f.fileSize) Fail("a file holds part of what was stored of it");
        if (f.startOffset == 0) taken = length != 0;
        if (taken != (length != 0)) Fail("some files hold their stored bytes and some nothing");
        std::vector<uint8_t> bytes(f.fileSize + 8);
        bytes.resize(file->Read(bytes.data(), static_cast<u32>(bytes.size()), 0));
        box.CloseFile(file);
        if (bytes.size() != f.fileSize) Fail("a file does not read to its end");
        if (taken && (stored.size() < f.startOffset + f.fileSize ||
                      !std::equal(bytes.begin(), bytes.end(), stored.begin() + f.startOffset)))
            Fail("a file does not read back what was stored");
        if (!taken && std::count(bytes.begin(), bytes.end(), 0) != static_cast<long>(bytes.size()))
            Fail("a file of a damaged copy holds bytes");
        contents.insert(contents.end(), bytes.begin(), bytes.end());
    }
}

void Run(const uint8_t* data, size_t size) {
    WiiWriteableFileSystem box(Layout(), "scoreboards", Scheduler());
    const u32 length = box.RequiredSpace();
    const u32 content = box.GetFileStructure().back().startOffset + box.GetFileStructure().back().fileSize;
    // The first byte picks the ways the stored copy is tried (each costs storage calls): 1 as it is, 2 saved
    // again after loading.
    const uint8_t ways = size > 0 ? data[0] : 0;
    std::vector<uint8_t> contents;

    // As stored: almost always the wrong length.
    if (ways & 1) {
        const std::vector<uint8_t> stored(data, data + size);
        Store(stored);
        WiiWriteableFileSystem asIs(Layout(), "scoreboards", Scheduler());
        LoadAndRead(asIs, stored, contents);
    }

    // Fitted to the container's length: loaded, read and listed, and saved again as the next generation.
    std::vector<uint8_t> fitted(data, data + size);
    fitted.resize(length, 0);
    Store(fitted);
    LoadAndRead(box, fitted, contents);
    std::list<QZCore::File::DirEntry> entries;
    box.ReadDirectory("scoreboards", entries);
    box.ReadDirectory("", entries);
    if ((ways & 2) == 0) return;
    if (!box.Save()) Fail("the container was not saved");
    if (contents.size() != content) Fail("the files do not add up to the container");
    // Saved, the newest copy holds the files' bytes and a trailer that holds, and loads whole.
    WiiWriteableFileSystem again(Layout(), "scoreboards", Scheduler());
    std::vector<uint8_t> newest;
    LoadAndRead(again, TestSupport::NewestStored(), newest);
    if (again.GetLoadResult() != WiiWriteableFileSystem::LOAD_WHOLE) Fail("a saved container is not whole");
    if (newest != contents) Fail("the container was not saved back as its files' bytes");
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr, "\x03")
