// Video files read the way the engine reads them (the header and frame index of the loader, then every
// frame and one jump back through the video kit stand-in), through the check the video module offers for
// untrusted files.
#include <cstring>
#include <string>
#include <vector>

#include "Core/CrossPlat/Bink/MovieCheck.h"
#include "fuzz/FuzzSupport.h"
#include "tools/bikmake/BikMake.h"

namespace {

// Pictures up to a million pixels: larger ones decode the same way, only slower.
const uint32_t kMaxPixels = 1u << 20;
const u32 kMaxFrames = 300;

void Run(const uint8_t* data, size_t size) {
    if (size >= 28) {
        uint32_t w, h;
        std::memcpy(&w, data + 20, 4);
        std::memcpy(&h, data + 24, 4);
        if (uint64_t(w) * h > kMaxPixels) return;
    }
    // The kit reads the bytes in place: a copy of exactly the input's size, so a read past it is seen.
    std::vector<uint8_t> bytes(data, data + size);
    const QZCore::Bink::MovieCheckResult result = QZCore::Bink::CheckMovieFile(
        bytes.empty() ? nullptr : bytes.data(), static_cast<u32>(bytes.size()), kMaxFrames);
    (void)result;
}

// Short videos of each kind the maker writes: stereo and mono soundtracks or none, an alpha plane, odd sizes,
// every frame a key frame or few.
void WriteSeeds(const std::string& folder) {
    auto video = [&](const char* name, uint32_t w, uint32_t h, uint32_t frames, uint32_t key, uint32_t rate,
                     uint32_t channels, bool alpha) {
        BikMake::Options o;
        o.width = w, o.height = h, o.frames = frames, o.keyEvery = key;
        o.audioRate = rate, o.audioChannels = channels, o.alpha = alpha;
        const std::vector<uint8_t> f = BikMake::Make(o);
        Fuzz::WriteFile(folder + "/" + name + ".bik", f.data(), f.size());
    };
    video("stereo", 32, 16, 6, 3, 32000, 2, false);
    video("mono-alpha", 17, 9, 5, 1, 22050, 1, true);
    video("silent", 8, 1, 12, 10, 0, 0, false);
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, WriteSeeds, "")
