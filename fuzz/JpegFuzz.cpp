// JPEG pictures decoded from memory, as the image cache decodes track covers and backdrops.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Core/CrossPlat/Graphics/Image.h"
#include "Core/CrossPlat/Graphics/Tests/EncodeJpeg.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Whether a frame header anywhere in the data claims more than 2048 x 2048 pixels. Such pictures are
// decoded (or refused) whole, which takes long and finds nothing new after the first few: the fuzzer skips
// them; the unit tests cover pictures too large for the heaps.
bool ClaimsAHugePicture(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 8 < size; ++i) {
        const uint8_t m = data[i + 1];
        if (data[i] != 0xFF || m < 0xC0 || m > 0xCF || m == 0xC4 || m == 0xC8 || m == 0xCC) continue;
        const unsigned height = data[i + 5] << 8 | data[i + 6];
        const unsigned width = data[i + 7] << 8 | data[i + 8];
        if (height > 2048 || width > 2048) return true;
    }
    return false;
}

void Run(const uint8_t* data, size_t size) {
    if (ClaimsAHugePicture(data, size)) return;
    // The decoder reads the bytes in place: a copy of exactly the input's size, so a read past it is seen.
    std::vector<unsigned char> bytes(data, data + size);
    QZCore::Graphics::Image* image =
        QZCore::Graphics::Image::ReadJpeg(bytes.empty() ? nullptr : bytes.data(), static_cast<u32>(bytes.size()), nullptr);
    if (image == nullptr) return;
    // Every pixel is there to be read.
    unsigned sum = 0;
    const u8* pixels = image->GetData();
    for (u32 i = 0; i < image->GetDataSize(); i += 61) sum += pixels[i];
    if (image->GetDataSize() > 0) sum += pixels[image->GetDataSize() - 1];
    (void)sum;
    delete image;
}

// Small pictures of each kind the encoder makes: colour and grey, baseline and progressive, with restart
// markers, of sizes that leave partial blocks.
void WriteSeeds(const std::string& folder) {
    struct Seed {
        const char* name;
        TestSupport::JpegKind kind;
        int width, height, quality, restartRows;
    } seeds[] = {
        {"rgb-baseline", TestSupport::JPEG_BASELINE, 17, 9, 90, 0},
        {"rgb-progressive", TestSupport::JPEG_PROGRESSIVE, 33, 20, 75, 0},
        {"grey", TestSupport::JPEG_GRAYSCALE, 16, 16, 50, 1},
        {"rgb-restart", TestSupport::JPEG_BASELINE, 40, 24, 95, 1},
    };
    for (const Seed& s : seeds) {
        const std::vector<unsigned char> jpeg = TestSupport::EncodeJpeg(s.kind, s.width, s.height, s.quality, s.restartRows);
        Fuzz::WriteFile(folder + "/" + s.name + ".jpg", jpeg.data(), jpeg.size());
    }
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, WriteSeeds, "")
