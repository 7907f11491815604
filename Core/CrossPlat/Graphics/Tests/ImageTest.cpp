/*
 * Checks Image::ReadJpeg against pictures encoded on the spot, so no sample files are needed. Good
 * pictures are compared byte for byte with the output of the djpeg command, which must be
 * installed. Damaged, unsupported and oversized ones are made by cutting or patching encoded
 * bytes, and the tests tell apart data that decodes with warnings from data that gives null.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Core/CrossPlat/Graphics/Image.h"
#include "Core/CrossPlat/Graphics/Tests/EncodeJpeg.h"
#include "Core/CrossPlat/Memory/Policy.h"

using QZCore::Graphics::Image;

namespace {

using Kind = TestSupport::JpegKind;
const Kind BASELINE = TestSupport::JPEG_BASELINE;
const Kind PROGRESSIVE = TestSupport::JPEG_PROGRESSIVE;
const Kind GRAYSCALE = TestSupport::JPEG_GRAYSCALE;
const Kind CMYK = TestSupport::JPEG_CMYK;

std::vector<unsigned char> Encode(Kind kind, int width, int height) { return TestSupport::EncodeJpeg(kind, width, height); }

// What libjpeg's djpeg makes of the file, as RGB.
std::vector<unsigned char> Djpeg(const std::vector<unsigned char>& jpeg, int* width, int* height) {
    // A writable array, because mkstemp replaces the X characters in place with the name it chose.
    char path[] = "/tmp/tavimo-jpeg-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, jpeg.data(), jpeg.size()), static_cast<ssize_t>(jpeg.size()));
    close(fd);
    // With -rgb a grayscale file also comes out as three-channel P6, the one header the parser
    // below accepts.
    const std::string cmd = std::string("djpeg -rgb -pnm ") + path;
    FILE* p = popen(cmd.c_str(), "r");
    std::vector<unsigned char> pixels;
    int maxval = 0;
    if (p && std::fscanf(p, "P6 %d %d %d", width, height, &maxval) == 3) {
        // One whitespace byte separates the header from the pixels; left unread, it would shift
        // every sample by one.
        std::fgetc(p);
        pixels.resize(static_cast<size_t>(*width) * *height * 3);
        EXPECT_EQ(std::fread(pixels.data(), 1, pixels.size(), p), pixels.size());
    }
    if (p) pclose(p);
    unlink(path);
    // Empty when djpeg could not run or gave no P6 header, which the calling test asserts against.
    return pixels;
}

TEST(ImageTest, DecodesLikeDjpegPixelForPixel) {
    // 37 x 23 and 30 x 17 are not multiples of the 8-pixel block, so cropping of partial blocks is
    // covered, as are rows without padding: 37 pixels give a pitch of 111.
    const struct {
        const char* name;
        Kind kind;
        int width, height;
    } cases[] = {{"baseline", BASELINE, 37, 23}, {"progressive", PROGRESSIVE, 64, 48}, {"grayscale", GRAYSCALE, 30, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> jpeg = Encode(c.kind, c.width, c.height);
        int w = 0, h = 0;
        const std::vector<unsigned char> expected = Djpeg(jpeg, &w, &h);
        ASSERT_FALSE(expected.empty());
        std::unique_ptr<Image> image(Image::ReadJpeg(jpeg.data(), static_cast<u32>(jpeg.size()), nullptr));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), static_cast<u32>(w));
        EXPECT_EQ(image->GetHeight(), static_cast<u32>(h));
        EXPECT_EQ(image->GetFormat(), 1u);
        EXPECT_EQ(image->GetPitch(), static_cast<u32>(w * 3));
        ASSERT_EQ(image->GetDataSize(), expected.size());
        EXPECT_EQ(0, std::memcmp(image->GetData(), expected.data(), expected.size()));
        EXPECT_EQ(image->GetWarnings(), 0u);
        EXPECT_EQ(image->GetFirstWarning(), "");
    }
}

// libjpeg decodes past damaged data, making up what it cannot read, and warns: the warnings are counted and the
// first one's text kept, so that a caller can refuse the picture.
TEST(ImageTest, DamagedDataDecodeToFullSizeWithTheirWarnings) {
    std::vector<unsigned char> jpeg = Encode(BASELINE, 64, 64);
    // Dropping the last third keeps the headers, so the size is still known while part of the
    // pixel data is gone.
    jpeg.resize(jpeg.size() * 2 / 3);
    std::unique_ptr<Image> image(Image::ReadJpeg(jpeg.data(), static_cast<u32>(jpeg.size()), nullptr));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 64u);
    EXPECT_EQ(image->GetHeight(), 64u);
    EXPECT_GE(image->GetWarnings(), 1u);
    // This is the text of the warning raised by the memory source when it runs out of bytes; later
    // warnings only raise the count.
    EXPECT_EQ(image->GetFirstWarning(), "Premature end of JPEG file");
}

TEST(ImageTest, RefusesCorruptAndUnconvertibleFiles) {
    // These bytes do not begin with a JPEG start marker, so reading the header ends in libjpeg's
    // error exit and the jump back into ReadJpeg.
    std::vector<unsigned char> garbage(200, 0x5A);
    EXPECT_EQ(Image::ReadJpeg(garbage.data(), static_cast<u32>(garbage.size()), nullptr), nullptr);
    std::vector<unsigned char> jpeg = Encode(BASELINE, 16, 16);
    // Twenty bytes cover the start marker (2) and the JFIF segment (18) but no frame, so the
    // header read meets the made-up end marker without finding a picture.
    std::vector<unsigned char> headerOnly(jpeg.begin(), jpeg.begin() + 20);
    EXPECT_EQ(Image::ReadJpeg(headerOnly.data(), static_cast<u32>(headerOnly.size()), nullptr), nullptr);
    // A corrupted frame header (zero width).
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // After the two marker bytes come length (2), precision (1) and height (2), which puts
            // the width at offsets 7 and 8.
            jpeg[i + 7] = 0;
            jpeg[i + 8] = 0;
            break;
        }
    }
    EXPECT_EQ(Image::ReadJpeg(jpeg.data(), static_cast<u32>(jpeg.size()), nullptr), nullptr);
    // This file is intact; it is the colour space check after the header that turns it down.
    std::vector<unsigned char> cmyk = Encode(CMYK, 16, 16);
    EXPECT_EQ(Image::ReadJpeg(cmyk.data(), static_cast<u32>(cmyk.size()), nullptr), nullptr);
    // Null data is refused before its size is looked at, so the 10 is never used.
    EXPECT_EQ(Image::ReadJpeg(nullptr, 10, nullptr), nullptr);
}

TEST(ImageTest, PicturesTooLargeForTheHeapsAreRefused) {
    // A small file whose frame header claims 12288 x 12288 pixels (432 MiB of RGB, more than the console's
    // memory): refused, not the out-of-memory fatal screen. Progressive files are refused before libjpeg
    // builds its whole-picture buffers. As in the game, new takes the engine's heaps.
    QZCore::Memory::Policies::Normal();
    for (Kind kind : {BASELINE, PROGRESSIVE}) {
        std::vector<unsigned char> jpeg = Encode(kind, 16, 16);
        bool patched = false;
        // The bound keeps offset i + 8, the last byte patched, inside the file.
        for (size_t i = 0; i + 8 < jpeg.size() && !patched; ++i) {
            // 0xC0 marks a baseline frame and 0xC2 a progressive one; the fields that follow are
            // laid out alike.
            if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
                // Big-endian: 0x30, 0x00 is 0x3000 = 12288.
                jpeg[i + 5] = 0x30, jpeg[i + 6] = 0x00;  // height
                jpeg[i + 7] = 0x30, jpeg[i + 8] = 0x00;  // width
                patched = true;
            }
        }
        ASSERT_TRUE(patched);
        EXPECT_EQ(Image::ReadJpeg(jpeg.data(), static_cast<u32>(jpeg.size()), nullptr), nullptr) << kind;
    }
    // What fits is still decoded.
    std::vector<unsigned char> jpeg = Encode(BASELINE, 640, 480);
    // Needs 640 * 480 * 3 = 921600 bytes in one free block, showing that the limit does not refuse
    // ordinary sizes.
    std::unique_ptr<Image> image(Image::ReadJpeg(jpeg.data(), static_cast<u32>(jpeg.size()), nullptr));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 640u);
}

}  // namespace
