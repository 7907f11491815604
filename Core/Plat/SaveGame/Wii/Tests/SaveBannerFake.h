#pragma once
// A disc save banner made in memory, and a reader that hands it over after a number of polls.
#include <atomic>
#include <vector>

#include "Core/CrossPlat/Util/Types.h"
#include "Core/Plat/SaveGame/Wii/SaveGameHooks.h"

namespace TestSupport {

// A disc banner of one icon with the given title.
inline std::vector<u8> MakeBanner(u32 icons = 1) {
    std::vector<u8> b(0x60A0 + icons * 0x1200, 0);
    b[0] = 'W', b[1] = 'I', b[2] = 'B', b[3] = 'N';
    u16 speeds = 0;
    for (u32 i = 0; i < icons; ++i) speeds |= static_cast<u16>(1u << (2 * i));
    b[8] = static_cast<u8>(speeds >> 8), b[9] = static_cast<u8>(speeds);
    const char* title = "Tavimo";
    for (u32 i = 0; title[i]; ++i) b[0x21 + 2 * i] = static_cast<u8>(title[i]);
    b[0x61] = 'S';
    for (u32 i = 0xA0; i < b.size(); ++i) b[i] = static_cast<u8>(i * 7);
    return b;
}

class Banner : public QZCore::SaveGame::ISaveBannerReader {
public:
    explicit Banner(std::vector<u8> bytes, int pollsBeforeReady = 0)
        : bytes_(std::move(bytes)), pollsLeft_(pollsBeforeReady) {}
    bool IsReady() const override { return pollsLeft_-- <= 0; }
    const u8* GetBuffer() const override { return bytes_.data(); }
    u32 GetLength() const override { return static_cast<u32>(bytes_.size()); }
    int PollsLeft() const { return pollsLeft_; }

private:
    std::vector<u8> bytes_;
    mutable std::atomic<int> pollsLeft_;
};

}  // namespace TestSupport
