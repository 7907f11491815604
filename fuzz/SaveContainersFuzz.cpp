// The save container "scoreboards" as storage hands it back: refused when its length is wrong, otherwise
// every declared file read through the container, listed, and the container saved again byte for byte.
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "App/Main/StartupConfig.h"
#include "ConsoleSdk/NAND.h"
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"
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
    if (!Host::Nand::WriteFile(Home("scoreboards"), bytes)) std::abort();
}

void Run(const uint8_t* data, size_t size) {
    WiiWriteableFileSystem box(Layout(), "scoreboards", Scheduler());
    const u32 length = box.RequiredSpace();
    // The first byte picks the ways the stored file is tried (each costs storage calls): 1 as it is, 2 saved
    // again after loading.
    const uint8_t ways = size > 0 ? data[0] : 0;

    // As stored: almost always the wrong length, which is refused and deleted.
    if (ways & 1) {
        Store(std::vector<uint8_t>(data, data + size));
        if (box.Load() != (size == length)) std::abort();
    }

    // Fitted to the container's length: loaded, read and listed, and saved again unchanged.
    std::vector<uint8_t> fitted(data, data + size);
    fitted.resize(length, 0);
    Store(fitted);
    if (!box.Load()) std::abort();
    std::vector<uint8_t> seen;
    for (const auto& f : box.GetFileStructure()) {
        QZCore::File::IFile* file = box.OpenFile(f.fileName, false);
        if (file == nullptr) std::abort();
        std::vector<uint8_t> bytes(static_cast<size_t>(file->GetLength()) + 8);
        bytes.resize(file->Read(bytes.data(), static_cast<u32>(bytes.size()), 0));
        seen.insert(seen.end(), bytes.begin(), bytes.end());
        box.CloseFile(file);
    }
    seen.resize(length, 0);
    if (seen != fitted) {
        std::fprintf(stderr, "the container's files do not read back what was stored\n");
        std::abort();
    }
    std::list<QZCore::File::DirEntry> entries;
    box.ReadDirectory("scoreboards", entries);
    box.ReadDirectory("", entries);
    if ((ways & 2) == 0) return;
    if (!box.Save()) std::abort();
    std::vector<uint8_t> stored;
    Host::Nand::ReadFile(Home("scoreboards"), stored);
    if (stored != fitted) {
        std::fprintf(stderr, "the container was not saved back byte for byte\n");
        std::abort();
    }
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr, "\x03")
