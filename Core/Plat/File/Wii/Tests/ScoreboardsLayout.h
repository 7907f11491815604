#pragma once
// The score tables' container as the game declares it, and the stored copies a save makes of its files' bytes.
#include <string>
#include <vector>

#include "ConsoleSdk/NAND.h"
#include "Core/CrossPlat/Util/Crc32.h"
#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"

namespace TestSupport {

const u32 kScoreboardsStoredSize = 19392;
const u32 kScoreboardsContentSize = 19380;

inline std::vector<QZCore::File::WiiWriteableFileSystem::FileStructureInfo> Scoreboards() {
    std::vector<QZCore::File::WiiWriteableFileSystem::FileStructureInfo> files;
    files.emplace_back("scoreboards/0", 320);
    for (int n = 1; n <= 28; ++n) files.emplace_back("scoreboards/short/" + std::to_string(n), 320);
    for (int n = 1; n <= 28; ++n) files.emplace_back("scoreboards/long/" + std::to_string(n), 320);
    files.emplace_back("statistics/global", 20 * 57);
    return files;
}

inline void PutBig32(std::vector<uint8_t>& bytes, size_t at, u32 value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

inline u32 Crc(const std::vector<uint8_t>& bytes, u32 length) {
    QZCore::Util::Crc32 crc(QZCore::Util::Crc32::CRC32_KOOPMAN);
    crc.Update(bytes.data(), length);
    return crc.GetValue();
}

// A copy as a save stores it: the files' bytes (the first kScoreboardsContentSize of `contents`), then the tag, the
// generation and the CRC-32 of the bytes, the tag and the generation (big-endian).
inline std::vector<uint8_t> SealedScoreboards(std::vector<uint8_t> contents, u32 generation) {
    contents.resize(kScoreboardsContentSize, 0);
    contents.resize(kScoreboardsStoredSize, 0);
    PutBig32(contents, kScoreboardsContentSize, QZCore::File::WiiWriteableFileSystem::kCheckTag);
    PutBig32(contents, kScoreboardsContentSize + 4, generation);
    PutBig32(contents, kScoreboardsContentSize + 8, Crc(contents, kScoreboardsContentSize + 8));
    return contents;
}

// A copy of the first form, without generation: the tag of version 1, the CRC-32 of the files' bytes, zeros.
inline std::vector<uint8_t> FirstFormScoreboards(std::vector<uint8_t> contents) {
    contents.resize(kScoreboardsContentSize, 0);
    contents.resize(kScoreboardsStoredSize, 0);
    PutBig32(contents, kScoreboardsContentSize, QZCore::File::WiiWriteableFileSystem::kFirstCheckTag);
    PutBig32(contents, kScoreboardsContentSize + 4, Crc(contents, kScoreboardsContentSize));
    return contents;
}

// A copy whose files' bytes are all `value`, as a save wrote it before the check value (spare bytes zero).
inline std::vector<uint8_t> UncheckedScoreboards(uint8_t value) {
    std::vector<uint8_t> stored(kScoreboardsContentSize, value);
    stored.resize(kScoreboardsStoredSize, 0);
    return stored;
}

// The generation a stored copy's trailer names (0 for none).
inline u32 GenerationOf(const std::vector<uint8_t>& stored) {
    if (stored.size() != kScoreboardsStoredSize) return 0;
    u32 generation = 0;
    for (int i = 0; i < 4; ++i) generation = (generation << 8) | stored[kScoreboardsContentSize + 4 + i];
    return generation;
}

// The newest of the two stored copies of `name` in the title's home directory (empty when there is none).
inline std::vector<uint8_t> NewestStored(const std::string& name = "scoreboards") {
    std::vector<uint8_t> copies[2];
    const std::string home = std::string(Host::Nand::HomeDir()) + "/";
    const bool first = Host::Nand::ReadFile(home + name, copies[0]);
    const bool second =
        Host::Nand::ReadFile(home + QZCore::File::WiiWriteableFileSystem::SecondName(name), copies[1]);
    if (!second) return first ? copies[0] : std::vector<uint8_t>();
    if (!first) return copies[1];
    return static_cast<int32_t>(GenerationOf(copies[1]) - GenerationOf(copies[0])) > 0 ? copies[1] : copies[0];
}

}  // namespace TestSupport
