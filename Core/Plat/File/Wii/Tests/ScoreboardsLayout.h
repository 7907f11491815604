#pragma once
// The score tables' container as the game declares it, and the stored file a save makes of its files' bytes.
#include <string>
#include <vector>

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

// The files' bytes (the first kScoreboardsContentSize of `contents`), then the check value (its tag and the
// bytes' CRC-32, big-endian) and zeros in the spare bytes.
inline std::vector<uint8_t> SealedScoreboards(std::vector<uint8_t> contents) {
    contents.resize(kScoreboardsContentSize, 0);
    QZCore::Util::Crc32 crc(QZCore::Util::Crc32::CRC32_KOOPMAN);
    crc.Update(contents.data(), kScoreboardsContentSize);
    const u32 values[2] = {QZCore::File::WiiWriteableFileSystem::kCheckTag, crc.GetValue()};
    contents.resize(kScoreboardsStoredSize, 0);
    for (int v = 0; v < 2; ++v) {
        for (int i = 0; i < 4; ++i) {
            contents[kScoreboardsContentSize + 4 * v + i] = static_cast<uint8_t>(values[v] >> (24 - 8 * i));
        }
    }
    return contents;
}

// A stored file of files' bytes all `value`, as a save wrote it before the check value (spare bytes zero).
inline std::vector<uint8_t> UncheckedScoreboards(uint8_t value) {
    std::vector<uint8_t> stored(kScoreboardsContentSize, value);
    stored.resize(kScoreboardsStoredSize, 0);
    return stored;
}

}  // namespace TestSupport
