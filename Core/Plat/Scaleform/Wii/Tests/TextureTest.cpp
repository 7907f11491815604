// The renderer's textures: sizes, levels and LOD of the kit's images, the tile bytes of the three formats,
// dynamic textures, updates and maps, the checks on sizes from disc images, and the release by the renderer.
#include <cstring>

#include "Core/CrossPlat/Scaleform/Loader.h"
#include "Core/CrossPlat/Scaleform/Tests/MovieFiles.h"
#include "Core/Plat/Scaleform/Wii/Tests/RendererFixture.h"

namespace {

// An image over caller-owned bytes with its own levels.
GImage* External(GImageBase::ImageFormat format, UInt32 w, UInt32 h, UInt levels, std::vector<UByte>& bytes) {
    const UInt32 bpp = format == GImageBase::Image_A_8 ? 1 : 4;
    UPInt size = 0;
    for (UInt i = 0, lw = w, lh = h; i < std::max(levels, 1u); ++i, lw = lw > 1 ? lw / 2 : 1, lh = lh > 1 ? lh / 2 : 1)
        size += format == GImageBase::Image_DXT1 ? UPInt((lw + 3) / 4) * ((lh + 3) / 4) * 8 : UPInt(lw) * lh * bpp;
    bytes.assign(size, 0x5A);
    GImage* img = new GImage();
    img->SetDataExternal(format, w, h, format == GImageBase::Image_DXT1 ? 0 : w * bpp, bytes.data(), size, levels);
    return img;
}

TEST_F(RendererTest, TextureSizesLevelsAndLod) {
    struct Case {
        GImageBase::ImageFormat format;
        UInt32 w, h;
        UInt usage, levels;
        SInt texW, texH, texLevels;
        bool mipmapped;
        float maxLod;
    };
    const Case cases[] = {
        {GImageBase::Image_ARGB_8888, 100, 60, 0, 1, 100, 60, 1, false, 0},   // kept at its size
        {GImageBase::Image_ARGB_8888, 100, 60, 1, 1, 128, 64, 1, false, 0},   // wrapped: powers of two
        {GImageBase::Image_RGB_888, 100, 60, 0, 1, 100, 60, 1, false, 0},     // resampled to four bytes
        {GImageBase::Image_ARGB_8888, 1500, 300, 1, 1, 1024, 512, 1, false, 0},
        {GImageBase::Image_ARGB_8888, 256, 256, 0, 9, 256, 256, 9, true, 8},  // its own levels
        {GImageBase::Image_ARGB_8888, 200, 200, 0, 2, 256, 256, 9, true, 8},  // levels generated down to 1 x 1
        {GImageBase::Image_DXT1, 64, 32, 0, 1, 64, 32, 1, true, 0},           // one level, mipmapped 0..0
        {GImageBase::Image_A_8, 30, 10, 0, 1, 30, 10, 1, false, 0},
    };
    for (const Case& c : cases) {
        std::vector<UByte> bytes;
        GImage* img = External(c.format, c.w, c.h, c.levels, bytes);
        GTextureWiiImpl* t = static_cast<GTextureWiiImpl*>(r_->CreateTexture());
        EXPECT_TRUE(t->InitTexture(img, c.usage));
        img->Release();
        EXPECT_EQ(c.texW, t->TexWidth) << c.w << "x" << c.h;
        EXPECT_EQ(c.texH, t->TexHeight) << c.w << "x" << c.h;
        EXPECT_EQ(c.texLevels, t->Levels) << c.w << "x" << c.h;
        EXPECT_EQ(c.mipmapped, t->Tex.mipmap != 0) << c.w << "x" << c.h;
        EXPECT_EQ(c.maxLod, t->Tex.maxLod) << c.w << "x" << c.h;
        if (c.mipmapped) {
            EXPECT_EQ(-0.5f, t->Tex.lodBias);
        }
        UInt size = 0;
        for (SInt i = 0, lw = c.texW, lh = c.texH; i < c.texLevels; ++i, lw = lw > 1 ? lw / 2 : 1, lh = lh > 1 ? lh / 2 : 1)
            size += GxLevelSize(GXTexFmt(t->Tex.format), UInt(lw), UInt(lh));
        EXPECT_EQ(SInt(size), t->TexSize);
        t->Release();
    }
    // 100 x 60 at four bytes: exactly 4 x 100 x 60.
    EXPECT_EQ(24000u, GxLevelSize(GX_TF_RGBA8, 100, 60));
}

TEST_F(RendererTest, ImagesTheGpuCannotTakeAreRefusedAndLeaveTheTextureEmpty) {
    struct Case {
        GImageBase::ImageFormat format;
        UInt32 w, h;
        UInt usage;
    };
    // Above 1024 at its own size, an unaccepted format, no size.
    const Case cases[] = {{GImageBase::Image_ARGB_8888, 1500, 300, 0},
                          {GImageBase::Image_A_8, 2000, 8, 0},
                          {GImageBase::Image_DXT5, 8, 8, 0},
                          {GImageBase::Image_ARGB_8888, 0, 8, 0}};
    for (const Case& c : cases) {
        std::vector<UByte> bytes;
        GImage* img = External(c.format, c.w, c.h, 1, bytes);
        GTextureWiiImpl* t = static_cast<GTextureWiiImpl*>(r_->CreateTexture());
        EXPECT_FALSE(t->InitTexture(img, c.usage)) << c.w;
        EXPECT_FALSE(t->IsDataValid());
        EXPECT_EQ(nullptr, t->pTexData);
        img->Release();
        t->Release();
    }
    // An image whose bytes end before its size says: nothing is read past them.
    std::vector<UByte> few(100, 1);
    GImage* img = new GImage();
    img->SetDataExternal(GImageBase::Image_ARGB_8888, 64, 64, 256, few.data(), few.size(), 1);
    GTextureWiiImpl* t = static_cast<GTextureWiiImpl*>(r_->CreateTexture());
    EXPECT_FALSE(t->InitTexture(img, 0));
    img->Release();
    t->Release();
}

// Texels come from the heap the kit draws from: a movie's heap without room for them refuses the texture, which
// stays empty, and the heap keeps to its limit; the same image in a heap with room makes it.
TEST_F(RendererTest, ATextureItsHeapHasNoRoomForIsRefused) {
    std::vector<UByte> bytes;
    GImage* img = External(GImageBase::Image_ARGB_8888, 256, 256, 1, bytes);  // 256 KiB of texels
    GMemoryHeap* heap =
        GMemory::GetGlobalHeap()->CreateHeap("movie", GMemoryHeap::HeapDesc(0, 16, 8192, 0, ~UPInt(0), 512 * 1024));
    {
        GHeapScope scope(heap);
        GTextureWiiImpl* t = static_cast<GTextureWiiImpl*>(r_->CreateTexture());
        void* ballast = GMemory::TryAlloc(400 * 1024);  // what the movie already holds
        ASSERT_NE(nullptr, ballast);
        EXPECT_FALSE(t->InitTexture(img, 0));
        EXPECT_EQ(nullptr, t->pTexData);
        EXPECT_EQ(0u, heap->GetStats().OverLimitBlocks);
        EXPECT_LE(heap->GetStats().PeakFootprint, 512u * 1024);
        GMemory::Free(ballast);
        EXPECT_TRUE(t->InitTexture(img, 0));
        EXPECT_EQ(heap, GMemory::GetHeapByAddress(t->pTexData));
        t->Release();
    }
    heap->Release();
    img->Release();
}

TEST_F(RendererTest, CompressedImageWithARaisedSizeKeepsItsOwnSize) {
    std::vector<UByte> bytes;
    GImage* img = External(GImageBase::Image_DXT1, 24, 40, 2, bytes);
    GTextureWiiImpl* t = static_cast<GTextureWiiImpl*>(r_->CreateTexture());
    EXPECT_TRUE(t->InitTexture(img, 1));
    img->Release();
    // Descriptor and allocation of the levels it has, at the size its blocks were made for.
    EXPECT_EQ(24, t->TexWidth);
    EXPECT_EQ(40, t->TexHeight);
    EXPECT_EQ(24, t->Tex.width);
    EXPECT_EQ(SInt(GxLevelSize(GX_TF_CMPR, 24, 40) + GxLevelSize(GX_TF_CMPR, 12, 20)), t->TexSize);
    t->Release();
}

TEST_F(RendererTest, GoldenTileBytes) {
    // RGBA8: texel (x, y) of a 6 x 5 image holds 0xAARRGGBB = (y, x, x + y, 0x80 + x).
    GImage* rgba = new GImage(GImageBase::Image_ARGB_8888, 6, 5);
    for (UInt32 y = 0; y < 5; ++y)
        for (UInt32 x = 0; x < 6; ++x) {
            const UInt32 w = (y << 24) | (x << 16) | ((x + y) << 8) | (0x80 + x);
            std::memcpy(rgba->GetScanline(y) + x * 4, &w, 4);
        }
    GTextureWiiImpl* t = static_cast<GTextureWiiImpl*>(r_->CreateTexture());
    ASSERT_TRUE(t->InitTexture(rgba, 0));
    rgba->Release();
    // Texel (5, 4): tile row 1 starts at 1 x 16 x 8, tile 1 at 64, pair (0 x 4 + 1) x 2.
    const UByte* p = t->pTexData + 16 * 8 + 64 + 2;
    EXPECT_EQ(4, p[0]);           // alpha
    EXPECT_EQ(5, p[1]);           // red
    EXPECT_EQ(9, p[32]);          // green
    EXPECT_EQ(0x85, p[33]);       // blue
    EXPECT_EQ(0, t->pTexData[0]);  // texel (0, 0): alpha 0
    EXPECT_EQ(0x80, t->pTexData[33]);
    t->Release();

    // I8: texel (x, y) of a 10 x 6 image is x * 16 + y; W = 16.
    GImage* a8 = new GImage(GImageBase::Image_A_8, 10, 6);
    for (UInt32 y = 0; y < 6; ++y)
        for (UInt32 x = 0; x < 10; ++x) a8->GetScanline(y)[x] = UByte(x * 16 + y);
    t = static_cast<GTextureWiiImpl*>(r_->CreateTexture());
    ASSERT_TRUE(t->InitTexture(a8, 0));
    a8->Release();
    EXPECT_TRUE(t->IsAlpha);
    EXPECT_EQ(GX_TF_I8, GXTexFmt(t->Tex.format));
    EXPECT_EQ(9 * 16 + 5, t->pTexData[1 * 4 * 16 + 1 * 32 + 1 * 8 + 1]);  // (9, 5)
    EXPECT_EQ(3 * 16 + 2, t->pTexData[2 * 8 + 3]);                       // (3, 2)
    t->Release();

    // CMPR: 16 x 8 of DXT1 blocks b0 b1 / b2 b3 (each block's bytes 8k .. 8k + 7); one tile of 8 x 8 takes
    // b0, b1, b2, b3 of blocks at (0,0), (1,0), (0,1), (1,1); the second tile the rest. End points swap bytes,
    // each index byte reverses its four 2-bit fields.
    std::vector<UByte> blocks(8 * 8);
    for (UByte i = 0; i < blocks.size(); ++i) blocks[i] = i;
    blocks[4] = 0x1B;  // fields 0,1,2,3 -> 3,2,1,0: 0xE4
    GImage* dxt = new GImage();
    dxt->SetDataExternal(GImageBase::Image_DXT1, 16, 8, 0, blocks.data(), blocks.size(), 1);
    t = static_cast<GTextureWiiImpl*>(r_->CreateTexture());
    ASSERT_TRUE(t->InitTexture(dxt, 0));
    dxt->Release();
    ASSERT_EQ(64, t->TexSize);
    const UByte firstBlock[8] = {1, 0, 3, 2, 0xE4, 0x50, 0x90, 0xD0};
    EXPECT_EQ(0, std::memcmp(firstBlock, t->pTexData, 8));
    // Tile 0's second block is the image's block (1, 0) = bytes 8 .. 15; its third the block (0, 1) = 32 .. 39.
    EXPECT_EQ(9, t->pTexData[8]);
    EXPECT_EQ(33, t->pTexData[16]);
    // Tile 1 begins with block (2, 0) = bytes 16 .. 23.
    EXPECT_EQ(17, t->pTexData[32]);
    t->Release();
}

TEST_F(RendererTest, RawCompressedPictureBecomesACmprTexture) {
    // The image cache's compressed pictures: a small DXT1 picture through the loader, sampled back.
    QZCore::Scaleform::WiiRenderer holder(mode_);
    FlashTest::MovieFiles files;
    QZCore::Scaleform::Loader* loader = scaleform_->CreateLoader(files, holder);
    // 8 x 4: left block red (0xF800) everywhere, right block blue (0x001F); index 0 everywhere.
    UByte raw[16] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    GTexture* texture = loader->CreateScaleformTextureFromRaw(raw, 8, 4);
    ASSERT_NE(nullptr, texture);
    GTextureWiiImpl* t = static_cast<GTextureWiiImpl*>(texture);
    EXPECT_EQ(GX_TF_CMPR, GXTexFmt(t->Tex.format));
    EXPECT_EQ(8, t->TexWidth);
    EXPECT_EQ(4, t->TexHeight);
    EXPECT_EQ(0xFF0000FFu, GXHost::SampleTexel(t->Tex, 1, 2));
    EXPECT_EQ(0x0000FFFFu, GXHost::SampleTexel(t->Tex, 6, 3));
    loader->DestroyScaleformTexture(texture);
    scaleform_->DestroyLoader(loader);
}

TEST_F(RendererTest, DynamicTexturesUpdatesAndMaps) {
    GTextureWiiImpl* t = static_cast<GTextureWiiImpl*>(r_->CreateTexture());
    EXPECT_FALSE(t->InitDynamicTexture(1025, 16, GImageBase::Image_ARGB_8888, 0, 0));
    EXPECT_FALSE(t->IsDataValid());
    // Two levels: 16 x 8, then 8 x 4 right after it (opaque white, as RGB textures start).
    ASSERT_TRUE(t->InitDynamicTexture(16, 8, GImageBase::Image_RGB_888, 1, 0));
    SInt lw = 0, lh = 0;
    const UByte* level1 = t->LevelData(1, &lw, &lh);
    ASSERT_NE(nullptr, level1);
    const UInt level1Size = GxLevelSize(GX_TF_RGBA8, 8, 4);
    // An RGB update leaves alpha at 255.
    GImage* img = new GImage(GImageBase::Image_RGB_888, 4, 4);
    for (UInt32 y = 0; y < 4; ++y)
        for (UInt32 x = 0; x < 12; ++x) img->GetScanline(y)[x] = UByte(0x10 + x);
    GTexture::UpdateRect rect;
    rect.Source = GRect<SInt>(0, 0, 2, 2);
    rect.Dest = GPoint<SInt>(5, 1);
    t->Update(0, 1, &rect, img);
    EXPECT_EQ(0x101112u, GXHost::SampleTexel(t->Tex, 5, 1) >> 8);
    EXPECT_EQ(0xFFu, GXHost::SampleTexel(t->Tex, 5, 1) & 0xFF);
    // Rectangles beyond the level are cut at its edge: only what fits is written, nothing past it.
    rect.Source = GRect<SInt>(0, 0, 4, 4);
    rect.Dest = GPoint<SInt>(14, 6);
    t->Update(0, 1, &rect, img);
    EXPECT_EQ(0x101112u, GXHost::SampleTexel(t->Tex, 14, 6) >> 8);
    rect.Dest = GPoint<SInt>(-2, -3);
    t->Update(0, 1, &rect, img);
    EXPECT_EQ(0x16u, GXHost::SampleTexel(t->Tex, 0, 0) >> 24);
    // The level after it is untouched.
    EXPECT_EQ(std::vector<UByte>(level1Size, 0xFF), std::vector<UByte>(level1, level1 + level1Size));
    GTexture::MapInfo info;
    EXPECT_EQ(1, t->Map(0, 1, &info, 0));
    EXPECT_EQ(t->pTexData, info.pData);
    EXPECT_EQ(64u, info.Pitch);
    EXPECT_TRUE(t->Unmap(0, 1, &info, 0));
    // A level the texture lacks maps to nothing.
    EXPECT_EQ(1, t->Map(3, 1, &info, 0));
    EXPECT_EQ(nullptr, info.pData);

    // Once the renderer released the texels, updates and maps have nothing to write into.
    r_->ReleaseResources();
    EXPECT_FALSE(t->IsDataValid());
    t->Update(0, 1, &rect, img);
    EXPECT_EQ(1, t->Map(0, 1, &info, 0));
    EXPECT_EQ(nullptr, info.pData);
    img->Release();
    t->Release();
}

class Watcher : public GTexture::ChangeHandler {
public:
    void OnChange(GRenderer* renderer, EventType type) override {
        events.push_back(type);
        renderers.push_back(renderer);
    }
    std::vector<EventType> events;
    std::vector<GRenderer*> renderers;
};

TEST_F(RendererTest, ReleaseFreesTheTexelsAndTellsTheHandlers) {
    GTextureWiiImpl* t = MakeTexture(GImageBase::Image_ARGB_8888, 8, 8);
    Watcher w;
    t->AddChangeHandler(&w);
    t->InitDynamicTexture(8, 8, GImageBase::Image_A_8, 0, 0);
    r_->ReleaseResources();
    ASSERT_EQ(2u, w.events.size());
    EXPECT_EQ(GTexture::ChangeHandler::Event_DataChange, w.events[0]);
    EXPECT_EQ(GTexture::ChangeHandler::Event_RendererReleased, w.events[1]);
    EXPECT_EQ(nullptr, t->GetRenderer());
    EXPECT_EQ(nullptr, t->pTexData);
    EXPECT_EQ(GRendererWii::DisplayStatus_NoModeSet, r_->CheckDisplayStatus());
    t->RemoveChangeHandler(&w);
    t->Release();  // outlives its renderer's release, empty
}

}  // namespace
