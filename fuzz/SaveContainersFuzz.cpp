// The save container "scoreboards" as storage hands it back: whatever its length, loaded as whole or damaged
// (a damaged file kept aside whole), every declared file read through the container up to what the stored file
// held of it, listed, and the container saved again: the files' bytes and their check value.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "App/Main/StartupConfig.h"
#include "ConsoleSdk/NAND.h"
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"
#include "Core/CrossPlat/Util/Crc32.h"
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

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Loads what storage holds and reads every file back: each file holds the stored bytes at its place, as many as
// the stored file has there; a file of another length or whose check value is wrong is kept aside whole.
void LoadAndRead(WiiWriteableFileSystem& box, const std::vector<uint8_t>& stored) {
    if (!box.Load()) Fail("a stored container was not taken");
    const bool damaged = box.GetLoadResult() == WiiWriteableFileSystem::LOAD_DAMAGED;
    if (!damaged && box.GetLoadResult() != WiiWriteableFileSystem::LOAD_WHOLE) Fail("an unknown load result");
    if (!damaged && stored.size() != box.RequiredSpace()) Fail("a file of another length was taken as whole");
    std::vector<uint8_t> aside;
    const std::string asideName = Home(WiiWriteableFileSystem::AsideName("scoreboards"));
    const bool kept = Host::Nand::ReadFile(asideName, aside);
    if (damaged && !stored.empty() && (!kept || aside != stored)) Fail("a damaged file was not kept aside whole");
    if (kept) NANDDelete(asideName.c_str());
    for (const auto& f : box.GetFileStructure()) {
        QZCore::File::IFile* file = box.OpenFile(f.fileName, false);
        if (file == nullptr) Fail("a declared file cannot be opened");
        const size_t held = stored.size() > f.startOffset ? std::min<size_t>(f.fileSize, stored.size() - f.startOffset) : 0;
        if (file->GetLength() != held) Fail("a file holds more or less than was stored of it");
        std::vector<uint8_t> bytes(f.fileSize + 8);
        bytes.resize(file->Read(bytes.data(), static_cast<u32>(bytes.size()), 0));
        box.CloseFile(file);
        if (bytes.size() != f.fileSize) Fail("a file does not read to its end");
        if (!std::equal(bytes.begin(), bytes.begin() + static_cast<long>(held), stored.begin() + f.startOffset))
            Fail("a file does not read back what was stored");
    }
}

void Run(const uint8_t* data, size_t size) {
    WiiWriteableFileSystem box(Layout(), "scoreboards", Scheduler());
    const u32 length = box.RequiredSpace();
    const u32 contents = box.GetFileStructure().back().startOffset + box.GetFileStructure().back().fileSize;
    // The first byte picks the ways the stored file is tried (each costs storage calls): 1 as it is, 2 saved
    // again after loading.
    const uint8_t ways = size > 0 ? data[0] : 0;

    // As stored: almost always the wrong length.
    if (ways & 1) {
        const std::vector<uint8_t> stored(data, data + size);
        Store(stored);
        WiiWriteableFileSystem asIs(Layout(), "scoreboards", Scheduler());
        LoadAndRead(asIs, stored);
    }

    // Fitted to the container's length: loaded, read and listed, and saved again with its check value.
    std::vector<uint8_t> fitted(data, data + size);
    fitted.resize(length, 0);
    Store(fitted);
    LoadAndRead(box, fitted);
    std::list<QZCore::File::DirEntry> entries;
    box.ReadDirectory("scoreboards", entries);
    box.ReadDirectory("", entries);
    if ((ways & 2) == 0) return;
    if (!box.Save()) Fail("the container was not saved");
    std::vector<uint8_t> sealed(fitted.begin(), fitted.begin() + contents);
    QZCore::Util::Crc32 crc(QZCore::Util::Crc32::CRC32_KOOPMAN);
    crc.Update(sealed.data(), contents);
    for (u32 value : {WiiWriteableFileSystem::kCheckTag, crc.GetValue()}) {
        for (int i = 0; i < 4; ++i) sealed.push_back(static_cast<uint8_t>(value >> (24 - 8 * i)));
    }
    sealed.resize(length, 0);
    std::vector<uint8_t> stored;
    Host::Nand::ReadFile(Home("scoreboards"), stored);
    if (stored != sealed) Fail("the container was not saved back as its files' bytes and their check value");
    // Saved, it loads whole.
    WiiWriteableFileSystem again(Layout(), "scoreboards", Scheduler());
    if (!again.Load() || again.GetLoadResult() != WiiWriteableFileSystem::LOAD_WHOLE) Fail("a saved container is not whole");
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr, "\x03")
