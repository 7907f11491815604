#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "ConsoleSdk/GXHost.h"
#include "Core/Plat/Bink/Wii/WiiBink.h"
#include "Core/Plat/Bink/Wii/WiiTextureSet.h"
#include "Core/Plat/Display/Wii/Tests/FakeScheduler.h"
#include "Core/Plat/Display/Wii/WiiGPSyncQueue.h"

using QZCore::Bink::BINKFRAMETEXTURES;
using QZCore::Bink::BINKTEXTURESET;
using QZCore::Bink::WiiTextureSet;
using QZCore::Math::Rectangle;

namespace {

// The layout the kit hands out for a movie: pitches rounded up to 16, chroma at half size, two sets.
BINKFRAMEBUFFERS Layout(u32 width, u32 height, bool alpha = false) {
    BINKFRAMEBUFFERS fb = {};
    fb.TotalFrames = 2;
    fb.YABufferWidth = (width + 15) & ~15u;
    fb.YABufferHeight = (height + 15) & ~15u;
    fb.cRcBBufferWidth = fb.YABufferWidth / 2;
    fb.cRcBBufferHeight = fb.YABufferHeight / 2;
    fb.FrameNum = 1;
    for (auto& s : fb.Frames) {
        s.YPlane.Allocate = s.cRPlane.Allocate = s.cBPlane.Allocate = 1;
        s.APlane.Allocate = alpha ? 1 : 0;
    }
    return fb;
}

class TextureSetTest : public ::testing::Test {
protected:
    void SetUp() override { GXHost::Reset(); }
    void TearDown() override { GXHost::SetRecording(false); }
    std::unique_ptr<WiiTextureSet> Make(u32 w, u32 h, bool alpha = false) {
        std::unique_ptr<WiiTextureSet> set(new WiiTextureSet(w, h, Layout(w, h, alpha), 640, 528, nullptr, nullptr));
        set->PrepareTexture(0, false);
        GXHost::ClearRecording();
        return set;
    }
    QZCore::Bink::WiiBink bink_;  // the kit's memory: graphics memory
};

TEST_F(TextureSetTest, FramesAreDrawnInQuadsOfAtMost32PixelsColumnByColumn) {
    std::unique_ptr<WiiTextureSet> set = Make(100, 50);
    set->Render(Rectangle<float>(10.5f, 20.0f, 100.0f, 50.0f), false, false, true, 1, 1, 1, 1);
    const std::vector<GXHost::Primitive> quads = GXHost::Primitives();
    ASSERT_EQ(8u, quads.size());
    const int widths[4] = {32, 32, 32, 4}, heights[2] = {32, 18};
    const float umax = 100.0f / 112, vmax = 50.0f / 64;
    for (size_t q = 0; q < quads.size(); ++q) {
        const int col = static_cast<int>(q / 2), row = static_cast<int>(q % 2);
        const std::vector<GXHost::Vertex> v(quads[q].vertices.begin(), quads[q].vertices.end());
        ASSERT_EQ(4u, v.size()) << q;
        EXPECT_EQ(GX_QUADS, quads[q].type);
        EXPECT_EQ(widths[col], static_cast<int>(v[1].pos[0] - v[0].pos[0])) << q;
        EXPECT_EQ(heights[row], static_cast<int>(v[2].pos[1] - v[1].pos[1])) << q;
        EXPECT_EQ(10 + 32 * col, static_cast<int>(v[0].pos[0]));  // the integer part of x + c
        EXPECT_EQ(20 + 32 * row, static_cast<int>(v[0].pos[1]));
        EXPECT_FLOAT_EQ(umax * (32 * col) / 100, v[0].tex[0]);
        EXPECT_FLOAT_EQ(vmax * (32 * row) / 50, v[0].tex[1]);
        EXPECT_FLOAT_EQ(v[2].tex[0], v[2].tex1[0]);  // both coordinates alike
    }
    // Flipped across: u runs from umax down.
    GXHost::ClearRecording();
    set->Render(Rectangle<float>(0, 0, 100, 50), true, false, true, 1, 1, 1, 1);
    EXPECT_FLOAT_EQ(umax, GXHost::Primitives()[0].vertices[0].tex[0]);

    // A 640 x 480 movie into 456 lines: v runs to 1 - 0.001.
    std::unique_ptr<WiiTextureSet> tall = Make(640, 480);
    tall->Render(Rectangle<float>(0, 0, 640, 456), false, false, true, 1, 1, 1, 1);
    float vEnd = 0;
    for (const GXHost::Primitive& p : GXHost::Primitives())
        for (const GXHost::Vertex& v : p.vertices) vEnd = std::max(vEnd, v.tex[1]);
    EXPECT_FLOAT_EQ(1.0f - 0.001f, vEnd);

    // No size, no quads.
    GXHost::ClearRecording();
    set->Render(Rectangle<float>(0, 0, 0, 50), false, false, true, 1, 1, 1, 1);
    EXPECT_TRUE(GXHost::Primitives().empty());
    EXPECT_EQ(1, set->GetTextureSet().drawing[0]);
}

// BT.601 studio range, clamped to bytes. The stages' constants are BT.601's rounded to 1/255 (2 x 149 / 255 for
// 1.164, 2 x 204 / 255 for 1.596, ...) and the combiner works in whole units: within 5 of the exact values.
int Bt601(double v) { return static_cast<int>(std::lround(std::min(255.0, std::max(0.0, v)))); }

TEST_F(TextureSetTest, TheCombinerStagesConvertStudioRangeYCbCrAsBt601) {
    std::unique_ptr<WiiTextureSet> set = Make(64, 48);
    set->Render(Rectangle<float>(0, 0, 64, 48), false, false, true, 1, 1, 1, 1);
    const GXHost::Primitive prim = GXHost::Primitives().at(0);
    const GXHost::Combiner& c = prim.combiner;
    EXPECT_EQ(4, c.numTevStages);
    EXPECT_EQ(2, c.numIndStages);
    EXPECT_EQ(4, c.numTexGens);
    EXPECT_EQ(-111, c.reg[GX_TEVREG0].r);
    EXPECT_EQ(-137, c.reg[GX_TEVREG0].b);
    EXPECT_EQ(68, c.reg[GX_TEVREG0].a);
    // Maps: Y, the two lookups, Cr, Cb; the indirect stages read the lookups.
    EXPECT_EQ(set->GetTextureSet().textures[0].Ytexture.image, prim.maps[GX_TEXMAP0].image);
    EXPECT_EQ(GX_TF_IA8, prim.maps[GX_TEXMAP1].format);
    EXPECT_EQ(GX_TEXMAP1, c.ind[0].map);
    EXPECT_EQ(GX_TEXMAP2, c.ind[1].map);
    EXPECT_FLOAT_EQ(0.5f, c.indMtx[0].offset[0][0]);
    EXPECT_FLOAT_EQ(0.0625f, c.indMtx[0].offset[1][1]);
    EXPECT_EQ(4, c.indMtx[0].scaleExp);
    const GXTexMapID maps[4] = {GX_TEXMAP4, GX_TEXMAP3, GX_TEXMAP0, GX_TEXMAP_NULL};
    const GXIndTexStageID ind[4] = {GX_INDTEXSTAGE1, GX_INDTEXSTAGE1, GX_INDTEXSTAGE0, GX_INDTEXSTAGE0};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(maps[s], c.stage[s].map) << s;
        EXPECT_TRUE(c.stage[s].indirect) << s;
        EXPECT_EQ(ind[s], c.stage[s].indStage) << s;
        EXPECT_EQ(GX_ITB_ST, c.stage[s].indBias) << s;
    }
    // The drawing leaves a resting combiner.
    const GXHost::State after = GXHost::GetState();
    EXPECT_EQ(1, after.combiner.numTevStages);
    EXPECT_EQ(0, after.combiner.numIndStages);
    EXPECT_FALSE(after.combiner.stage[2].indirect);

    struct Case {
        int y, cb, cr;
    } cases[] = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240},   {145, 54, 34},
                 {41, 240, 110}, {128, 128, 128}, {180, 100, 160}, {60, 200, 70}};
    for (const Case& k : cases) {
        GXColor tex[GX_MAX_TEXMAP] = {};
        tex[GX_TEXMAP0] = GXColor{u8(k.y), u8(k.y), u8(k.y), u8(k.y)};
        tex[GX_TEXMAP3] = GXColor{u8(k.cr), u8(k.cr), u8(k.cr), u8(k.cr)};
        tex[GX_TEXMAP4] = GXColor{u8(k.cb), u8(k.cb), u8(k.cb), u8(k.cb)};
        const GXColor out = GXHost::CombineStages(c, tex, GXColor{255, 255, 255, 255});
        const double y = 1.164 * (k.y - 16), cb = k.cb - 128.0, cr = k.cr - 128.0;
        EXPECT_NEAR(Bt601(y + 1.596 * cr), out.r, 5) << k.y << " " << k.cb << " " << k.cr;
        EXPECT_NEAR(Bt601(y - 0.391 * cb - 0.813 * cr), out.g, 5) << k.y << " " << k.cb << " " << k.cr;
        EXPECT_NEAR(Bt601(y + 2.018 * cb), out.b, 5) << k.y << " " << k.cb << " " << k.cr;
        EXPECT_EQ(255, out.a);
    }
}

// The planes stay row-major while the sampler reads 8 x 4 tiles: the lookups' offsets put every drawn pixel
// on its own texel, so the picture comes out as decoded (it used to come out as four narrow copies side by
// side), a split rectangle too.
TEST_F(TextureSetTest, DrawnPixelsAreThePlanesRowMajorTexels) {
    const u32 w = 64, h = 48;
    std::unique_ptr<WiiTextureSet> set = Make(w, h);
    const BINKFRAMEPLANESET& planes = set->GetBinkFrameBuffers()->Frames[0];
    u8* yPlane = static_cast<u8*>(planes.YPlane.Buffer);
    u8* crPlane = static_cast<u8*>(planes.cRPlane.Buffer);
    u8* cbPlane = static_cast<u8*>(planes.cBPlane.Buffer);
    auto lumaAt = [](u32 x, u32 y) { return 16 + 2 * x + y; };
    auto crAt = [](u32 x, u32 y) { return 100 + x + y; };
    auto cbAt = [](u32 x, u32 y) { return 150 - x + y; };
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) yPlane[y * w + x] = static_cast<u8>(lumaAt(x, y));
    for (u32 y = 0; y < h / 2; ++y)
        for (u32 x = 0; x < w / 2; ++x) {
            crPlane[y * (w / 2) + x] = static_cast<u8>(crAt(x, y));
            cbPlane[y * (w / 2) + x] = static_cast<u8>(cbAt(x, y));
        }
    // The pixels at (atX, atY) that are not the frame's pixels from (x0, y0) on, BT.601 within the constants'
    // rounding, with the first of them.
    auto wrong = [&](int atX, int atY, u32 x0, u32 y0, u32 width, u32 height, std::string* first) {
        int count = 0;
        for (u32 y = y0; y < y0 + height; ++y)
            for (u32 x = x0; x < x0 + width; ++x) {
                const uint32_t px = GXHost::EfbPixel(atX + static_cast<int>(x - x0), atY + static_cast<int>(y - y0));
                const double l = 1.164 * (lumaAt(x, y) - 16.0), cr = crAt(x / 2, y / 2) - 128.0,
                             cb = cbAt(x / 2, y / 2) - 128.0;
                const int want[3] = {Bt601(l + 1.596 * cr), Bt601(l - 0.391 * cb - 0.813 * cr), Bt601(l + 2.018 * cb)};
                const int got[3] = {int(px >> 24), int((px >> 16) & 0xFF), int((px >> 8) & 0xFF)};
                bool off = false;
                for (int i = 0; i < 3; ++i) off = off || std::abs(want[i] - got[i]) > 5;
                if (off && count++ == 0) *first = std::to_string(x) + "," + std::to_string(y);
            }
        return count;
    };
    GXHost::SetRasterize(true);
    GXHost::FillEfb(0x000000FFu, 0xFFFFFF);
    set->Render(Rectangle<float>(100, 50, static_cast<float>(w), static_cast<float>(h)), false, false, true, 1, 1, 1,
                1);
    std::string first;
    EXPECT_EQ(0, wrong(100, 50, 0, 0, w, h, &first)) << "first at " << first;

    // A split rectangle from (16, 8), 24 x 16, drawn at (300, 200) (its planes' rows in whole tiles of four).
    const Rectangle<float> rect(16, 8, 24, 16);
    testing::internal::CaptureStdout();
    set->SetupSplitTextures(1, &rect);
    testing::internal::GetCapturedStdout();
    set->RenderRectIndex(0, Rectangle<float>(300, 200, 1, 1), false, false, true, 1, 1, 1, 1);
    EXPECT_EQ(0, wrong(300, 200, 16, 8, 24, 16, &first)) << "first at " << first;
    GXHost::SetRasterize(false);
}

TEST_F(TextureSetTest, ColourMultipliersAndAlphaChooseStagesAndBlending) {
    struct Case {
        const char* name;
        bool alphaMovie;
        float r, a;
        bool alphaFlag;
        int stages;
        GXBlendMode blend;
        u8 matAlpha;
    } cases[] = {
        {"white, opaque", false, 1, 1, true, 4, GX_BM_NONE, 255},
        {"half alpha blends", false, 1, 0.5f, true, 4, GX_BM_BLEND, 127},
        {"red multiplier adds a stage", false, 0.5f, 1, true, 5, GX_BM_NONE, 255},
        {"alpha plane blends", true, 1, 1, true, 4, GX_BM_BLEND, 255},
        {"alpha plane, flag off", true, 1, 1, false, 4, GX_BM_NONE, 255},
    };
    for (const Case& k : cases) {
        std::unique_ptr<WiiTextureSet> set = Make(64, 48, k.alphaMovie);
        set->Render(Rectangle<float>(0, 0, 64, 48), false, false, k.alphaFlag, k.r, 1, 1, k.a);
        const GXHost::Primitive p = GXHost::Primitives().at(0);
        EXPECT_EQ(k.stages, p.combiner.numTevStages) << k.name;
        EXPECT_EQ(k.blend, p.blend) << k.name;
        if (k.blend == GX_BM_BLEND) {
            EXPECT_EQ(GX_BL_ONE, p.blendSrc) << k.name;  // premultiplied
            EXPECT_EQ(GX_BL_INVSRCALPHA, p.blendDst) << k.name;
        }
        EXPECT_EQ(k.matAlpha, p.matColour.a) << k.name;
        EXPECT_EQ(k.alphaMovie ? GX_TEXMAP5 : GX_TEXMAP_NULL, p.combiner.stage[3].map) << k.name;
    }
}

TEST_F(TextureSetTest, LookupTexturesAndTheWidestPlanesTheyServe) {
    EXPECT_EQ(128u, WiiTextureSet::LookupWidth(640));  // 80 rounded to 80, then to 128
    EXPECT_EQ(16u, WiiTextureSet::LookupWidth(112));
    std::unique_ptr<WiiTextureSet> set = Make(640, 480);
    const u8* t = set->GetLookupTexels(false);
    // Texel (j, i) in two-channel tiles of 4 x 4: k = 80 i + j gives (k / 4 - j + 128, k % 4 - i + 128).
    for (u32 i = 0; i < 4; ++i)
        for (u32 j : {0u, 1u, 5u, 79u}) {
            const u32 k = 80 * i + j;
            const u8* texel = t + (j / 4) * 32 + (i * 4 + j % 4) * 2;
            EXPECT_EQ(static_cast<int>(k / 4) - static_cast<int>(j) + 128, texel[0]) << i << "," << j;
            EXPECT_EQ(static_cast<int>(k % 4) - static_cast<int>(i) + 128, texel[1]) << i << "," << j;
        }
    // Wider planes are refused: above 1360 texels the offsets no longer fit a byte, above 2048 the
    // table would overrun its scratch area (they used to be made anyway).
    struct Case {
        u32 pitch;
        bool fits;
    } cases[] = {{640, true}, {1280, true}, {1360, true}, {1376, false}, {2064, false}, {4096, false}};
    QZCore::Bink::WiiRenderer renderer(640, 528, nullptr, nullptr);
    ClockFakeScheduler scheduler;
    for (const Case& c : cases) {
        EXPECT_EQ(c.fits, WiiTextureSet::LookupFits(c.pitch)) << c.pitch;
        QZCore::Bink::ITextureSet* made = renderer.CreateTextureSet(c.pitch, 16, Layout(c.pitch, 16), scheduler);
        EXPECT_EQ(c.fits, made != nullptr) << c.pitch;
        renderer.DestroyTextureSet(made);
    }
}

TEST_F(TextureSetTest, SplitRectanglesCutWholeRowsAndCopyThroughTheFrameBuffer) {
    std::unique_ptr<WiiTextureSet> set = Make(640, 480);
    const BINKTEXTURESET& ts = set->GetTextureSet();
    // Copies before any rectangle exists, or of one beyond the collection, do nothing (the rectangle used to
    // be read first).
    std::vector<u8> texture(100 * 52 * 4);
    set->CopyRectIndexToTexture(0, 0, texture.data());
    EXPECT_TRUE(GXHost::TexCopies().empty());

    const Rectangle<float> rects[2] = {Rectangle<float>(16, 10, 100, 50), Rectangle<float>(0, 0, 640, 480)};
    testing::internal::CaptureStdout();
    set->SetupSplitTextures(2, rects);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("SetupSplitTextures"));
    const Rectangle<float>& chroma = ts.splitRects2[0];
    EXPECT_EQ(8, chroma.x);
    EXPECT_EQ(5, chroma.y);
    EXPECT_EQ(50, chroma.width);
    EXPECT_EQ(25, chroma.height);
    for (int s = 0; s < 2; ++s) {
        const BINKFRAMETEXTURES& sub = ts.subTextures[s][0];
        const BINKFRAMEPLANESET& planes = ts.bink_buffers.Frames[s];
        EXPECT_EQ(static_cast<u8*>(planes.YPlane.Buffer) + 640 * 10, sub.Ytexture.image);
        EXPECT_EQ(640, sub.Ytexture.width);
        EXPECT_EQ(50, sub.Ytexture.height);
        EXPECT_EQ(static_cast<u8*>(planes.cRPlane.Buffer) + 320 * 5, sub.cRtexture.image);
        EXPECT_EQ(25, sub.cRtexture.height);
    }
    // The horizontal offset reaches the drawing only through the texture coordinates.
    GXHost::ClearRecording();
    set->RenderRectIndex(0, Rectangle<float>(50, 60, 1, 1), false, false, true, 1, 1, 1, 1);
    const GXHost::Primitive first = GXHost::Primitives().at(0);
    EXPECT_EQ(50, static_cast<int>(first.vertices[0].pos[0]));
    EXPECT_FLOAT_EQ(100.0f / 640 * 16 / 100, first.vertices[0].tex[0]);  // umax x (c + 16) / dw
    EXPECT_EQ(ts.subTextures[0][0].Ytexture.image, first.maps[GX_TEXMAP0].image);

    set->CopyRectIndexToTexture(0, 2, texture.data());
    EXPECT_TRUE(GXHost::TexCopies().empty());
    set->CopyRectIndexToTexture(0, 0, texture.data());
    std::vector<GXHost::TexCopy> copies = GXHost::TexCopies();
    ASSERT_EQ(1u, copies.size());
    EXPECT_EQ(texture.data(), copies[0].dest);
    EXPECT_EQ(100, copies[0].width);
    EXPECT_EQ(50, copies[0].height);
    EXPECT_EQ(GX_TF_RGBA8, copies[0].format);
    EXPECT_TRUE(copies[0].clear);
    EXPECT_EQ(GX_PF_RGBA6_Z24, copies[0].pixelFmt);
    EXPECT_EQ(1, GXHost::CountCalls("GXPixModeSync"));
    EXPECT_FALSE(GXHost::GetState().alphaUpdate);
    // A rectangle larger than the embedded frame buffer is copied at the buffer's size.
    std::vector<u8> big(640 * 528 * 4);
    set->CopyRectIndexToTexture(0, 1, big.data());
    copies = GXHost::TexCopies();
    EXPECT_EQ(640, copies.back().width);
    EXPECT_EQ(480, copies.back().height);
}

TEST_F(TextureSetTest, TheDecoderWaitsForTheGpuOnlyForTheSetItWritesNext) {
    ClockFakeScheduler scheduler;
    QZCore::Display::WiiGPSyncQueue queue(scheduler);
    WiiTextureSet set(64, 48, Layout(64, 48), 640, 528, &queue, nullptr);
    set.PrepareTexture(0, false);
    set.Render(Rectangle<float>(0, 0, 64, 48), false, false, true, 1, 1, 1, 1);
    EXPECT_EQ(1, set.GetTextureSet().drawing[0]);
    // Set 1 was decoded last, so set 0 comes next: its fence must have passed.
    set.GetBinkFrameBuffers()->FrameNum = 1;
    GXFlush();
    set.WaitFence();
    EXPECT_EQ(0, set.GetTextureSet().drawing[0]);
    // Set 1 is next after set 0: nothing is drawing from it, no wait.
    set.GetBinkFrameBuffers()->FrameNum = 0;
    set.WaitFence();
}

}  // namespace
