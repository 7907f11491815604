#include <gtest/gtest.h>

#include "ConsoleSdk/GX.h"

namespace {

TEST(GXTest, TextureBufferSizeCountsWholeTilesOfEachFormat) {
    struct Case {
        const char* name;
        uint32_t format;
        uint16_t width, height;
        uint32_t bytes;
    } cases[] = {
        {"rgba8 one tile", GX_TF_RGBA8, 4, 4, 64},
        {"rgba8 padded to 4x4 tiles", GX_TF_RGBA8, 10, 10, 12 * 12 * 4},
        {"rgb565 padded to 4x4 tiles", GX_TF_RGB565, 6, 2, 8 * 4 * 2},
        {"ia8 padded to 4x4 tiles", GX_TF_IA8, 5, 5, 8 * 8 * 2},
        {"c14x2 holds 16 bits a texel", GX_TF_C14X2, 8, 8, 8 * 8 * 2},
        {"i8 padded to 8x4 tiles", GX_TF_I8, 10, 10, 16 * 12},
        {"c8 padded to 8x4 tiles", GX_TF_C8, 100, 50, 104 * 52},
        {"ia4 padded to 8x4 tiles", GX_TF_IA4, 1, 1, 32},
        {"i4 padded to 8x8 tiles", GX_TF_I4, 10, 10, 16 * 16 / 2},
        {"cmpr one tile", GX_TF_CMPR, 4, 4, 32},
        {"cmpr padded to 8x8 tiles", GX_TF_CMPR, 12, 20, 16 * 24 / 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, GXGetTexBufferSize(c.width, c.height, c.format, GX_FALSE, 0)) << c.name;
}

}  // namespace
