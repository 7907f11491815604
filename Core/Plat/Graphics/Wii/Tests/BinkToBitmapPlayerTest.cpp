#include <gtest/gtest.h>

#include <memory>

#include "Core/CrossPlat/Bink/Tests/VideoFixture.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/Plat/Display/Wii/WiiDevice.h"
#include "Core/Plat/Graphics/Wii/WiiBinkToBitmapPlayer.h"
#include "Core/Plat/Graphics/Wii/WiiBitmap.h"
#include "Core/Plat/Graphics/Wii/WiiGraphics.h"

using namespace QZCore::Graphics;
using QZCore::Math::Rectangle;

namespace {

class BinkToBitmapPlayerTest : public VideoFixture {
protected:
    void SetUp() override {
        VideoFixture::SetUp();
        display_.reset(new QZCore::Display::WiiDevice(QZCore::Display::WiiDisplayConfig(), *scheduler_));
        graphics_.reset(new WiiGraphics(*display_, nullptr, *scheduler_));
        GXHost::Reset();
    }
    void TearDown() override {
        bitmapPlayer_.reset();
        graphics_.reset();
        display_.reset();
        VideoFixture::TearDown();
    }
    WiiBinkToBitmapPlayer& Open(const std::string& name, IBitmap* bitmap = nullptr) {
        bitmapPlayer_.reset(new WiiBinkToBitmapPlayer(*graphics_, device_display_, nullptr, *scheduler_,
                                                      QZCore::Thread::PRIORITY_BELOW_NORMAL, 0));
        bitmapPlayer_->SetMovie(files_, name, nullptr, nullptr, bitmap);
        EXPECT_TRUE(bitmapPlayer_->IsLoaded());
        return *bitmapPlayer_;
    }
    std::unique_ptr<QZCore::Display::WiiDevice> display_;
    std::unique_ptr<WiiGraphics> graphics_;
    std::unique_ptr<WiiBinkToBitmapPlayer> bitmapPlayer_;
};

TEST_F(BinkToBitmapPlayerTest, FramesBecomeBitmapsOfEvenSize) {
    AddFile("odd.bik", BikMake::Make(Video(4, 10, 321, 241)));
    WiiBinkToBitmapPlayer& p = Open("odd.bik");
    // Once loaded, Advance() moves one frame period at a time from 0.
    EXPECT_FLOAT_EQ(0.0f, p.Advance());
    EXPECT_FLOAT_EQ(1.0f / 25, p.Advance());
    EXPECT_FLOAT_EQ(2.0f / 25, p.Advance());
    IBitmap* bitmap = p.GetBitmap();
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(322u, bitmap->GetSize().x);
    EXPECT_EQ(242u, bitmap->GetSize().y);
    const std::vector<GXHost::TexCopy> copies = GXHost::TexCopies();
    ASSERT_EQ(1u, copies.size());
    EXPECT_EQ(static_cast<WiiBitmap*>(bitmap)->TextureBuffer(), copies[0].dest);
    EXPECT_EQ(322, copies[0].width);
    EXPECT_EQ(242, copies[0].height);
    EXPECT_TRUE(copies[0].clear);
    EXPECT_EQ(1, GXHost::CountCalls("GXInvalidateTexAll"));
    // The frame replaces what the frame buffer held: no blending.
    for (const GXHost::Primitive& prim : GXHost::Primitives()) EXPECT_EQ(GX_BM_NONE, prim.blend);
}

TEST_F(BinkToBitmapPlayerTest, CopiesNeverReachPastTheBitmapOrTheFrameBuffer) {
    AddFile("v.bik", BikMake::Make(Video(3)));
    // A caller's bitmap smaller than the frame: the copy is the bitmap's size (it used to be the frame's).
    std::unique_ptr<IBitmap> small(graphics_->CreateBitmap(32, 16, PIXELFORMAT_R8G8B8A8, MEMORYLOCATION_DEFAULT));
    WiiBinkToBitmapPlayer& p = Open("v.bik", small.get());
    p.Advance();
    EXPECT_EQ(small.get(), p.GetBitmap());
    std::vector<GXHost::TexCopy> copies = GXHost::TexCopies();
    ASSERT_EQ(1u, copies.size());
    EXPECT_EQ(32, copies[0].width);
    EXPECT_EQ(16, copies[0].height);
    // A frame larger than the frame buffer: the copy stops at its edges (640 x 528, more rows than the 456 the
    // video mode shows).
    AddFile("large.bik", BikMake::Make(Video(2, 1, 800, 600)));
    WiiBinkToBitmapPlayer& large = Open("large.bik");
    large.Advance();
    ASSERT_NE(nullptr, large.GetBitmap());
    copies = GXHost::TexCopies();
    EXPECT_EQ(640, copies.back().width);
    EXPECT_EQ(528, copies.back().height);
    bitmapPlayer_.reset();
}

// A 640 x 480 video into a caller's 640 x 480 bitmap, as the presenter's menu videos are played, on a display
// that shows 456 rows: the bitmap gets the whole picture, its last rows too (they used to keep what the bitmap
// held before, a black strip along the bottom of every picture shown of it).
TEST_F(BinkToBitmapPlayerTest, AWholeMenuVideoFrameReachesTheBitmap) {
    AddFile("menu.bik", BikMake::Make(Video(2, 1, 640, 480)));
    std::unique_ptr<IBitmap> shared(graphics_->CreateBitmap(640, 480, PIXELFORMAT_R8G8B8A8, MEMORYLOCATION_DEFAULT));
    const Colour before(1, 2, 3, 255);
    ASSERT_TRUE(shared->Lock(LockMode_WriteNew));
    shared->Clear(before);
    shared->Unlock();
    // The texels the movies draw: every row the video's, none left as the bitmap was.
    const GXTexObj& texture = *static_cast<WiiBitmap*>(shared.get())->TexObj();
    ASSERT_EQ(0x010203FFu, GXHost::SampleTexel(texture, 320, 479) | 0xFFu) << "the bitmap before the copy";
    GXHost::SetRasterize(true);
    WiiBinkToBitmapPlayer& p = Open("menu.bik", shared.get());
    p.Advance();
    EXPECT_EQ(shared.get(), p.GetBitmap());
    GXHost::SetRasterize(false);
    const std::vector<GXHost::TexCopy> copies = GXHost::TexCopies();
    ASSERT_EQ(1u, copies.size());
    EXPECT_EQ(640, copies[0].width);
    EXPECT_EQ(480, copies[0].height);
    for (int y : {0, 240, 455, 456, 470, 479})
        EXPECT_NE(0x010203FFu, GXHost::SampleTexel(texture, 320, y) | 0xFFu) << "row " << y;
    bitmapPlayer_.reset();
}

// A dance video with its alpha plane, as the dancer renderer takes it (a split rectangle per dancer): the
// dancer's bitmap holds the figure, opaque, on transparent black, so that drawn premultiplied over the stage it
// leaves what is under it as it was around the figure (a dark opaque stage used to hide the movies under it).
TEST_F(BinkToBitmapPlayerTest, ADancerVideoWithAlphaIsAFigureOnTransparentBlack) {
    BikMake::Options o = Video(2, 1, 128, 64);
    o.dancers = 1;
    o.alpha = true;
    AddFile("dancer.bik", BikMake::Make(o));
    GXHost::SetRasterize(true);
    WiiBinkToBitmapPlayer& p = Open("dancer.bik");
    p.Advance();
    const Rectangle<float> whole(0, 0, 128, 64);
    p.SetupSplitCollection(1, &whole);
    IBitmap* dancer = p.GetBitmapRect(false, 0);
    GXHost::SetRasterize(false);
    ASSERT_NE(nullptr, dancer);
    const GXTexObj& texture = *static_cast<WiiBitmap*>(dancer)->TexObj();
    // The figure's body stays within a sixth of the column of its middle, whatever the frame.
    const u32 body = GXHost::SampleTexel(texture, 64, 40);
    EXPECT_EQ(0xFFu, body & 0xFF) << std::hex << body;
    EXPECT_GT((body >> 24) + ((body >> 16) & 0xFF) + ((body >> 8) & 0xFF), 3 * 0xA0u) << std::hex << body;
    // Around it, on each side and above its head: no colour, no cover (each channel within rounding).
    const int around[][2] = {{4, 40}, {124, 40}, {64, 3}, {20, 60}};
    for (const auto& at : around) {
        const u32 texel = GXHost::SampleTexel(texture, at[0], at[1]);
        for (int shift : {24, 16, 8, 0})
            EXPECT_LE((texel >> shift) & 0xFF, 2u) << std::hex << texel << std::dec << " at " << at[0] << "," << at[1];
    }
    bitmapPlayer_.reset();
}

TEST_F(BinkToBitmapPlayerTest, OnlyItsOwnBitmapsAreDestroyed) {
    AddFile("v.bik", BikMake::Make(Video(3)));
    std::unique_ptr<IBitmap> mine(graphics_->CreateBitmap(64, 48, PIXELFORMAT_R8G8B8A8, MEMORYLOCATION_DEFAULT));
    WiiBinkToBitmapPlayer& p = Open("v.bik", mine.get());
    p.Advance();
    p.GetBitmap();
    p.SetMovie(files_, "v.bik", nullptr, nullptr, nullptr);
    ASSERT_TRUE(p.IsLoaded());
    p.Advance();
    IBitmap* own = p.GetBitmap();
    EXPECT_NE(mine.get(), own);
    // The caller's bitmap is still whole (the sanitizers would see a use after free).
    EXPECT_EQ(64u, mine->GetSize().x);
    mine->Clear(Colour(1, 2, 3, 4));
    p.SetMovie(files_, "v.bik", nullptr, nullptr, mine.get());
    bitmapPlayer_.reset();
    EXPECT_EQ(48u, mine->GetSize().y);
}

TEST_F(BinkToBitmapPlayerTest, PauseStopsOneFrameLater) {
    AddFile("v.bik", BikMake::Make(Video(10)));
    WiiBinkToBitmapPlayer& p = Open("v.bik");
    p.Advance();
    p.Advance();
    p.Pause();
    EXPECT_FALSE(p.IsPaused());
    p.Advance();
    EXPECT_FALSE(p.IsPaused());
    p.Advance();
    EXPECT_TRUE(p.IsPaused());
    const u32 held = p.GetCurrentFrame();
    p.Advance();
    EXPECT_EQ(held, p.GetCurrentFrame());
    p.UnPause();
    p.Advance();
    EXPECT_EQ(held + 1, p.GetCurrentFrame());
}

TEST_F(BinkToBitmapPlayerTest, SplitRectanglesBecomeBitmapsOnFirstUse) {
    AddFile("v.bik", BikMake::Make(Video(3, 10, 128, 64)));
    WiiBinkToBitmapPlayer& p = Open("v.bik");
    EXPECT_EQ(nullptr, p.GetBitmapRect(false, 0));  // no collection yet
    p.Advance();
    const Rectangle<float> rects[3] = {Rectangle<float>(0, 0, 64, 32), Rectangle<float>(64, 0, 64, 32),
                                       Rectangle<float>(0, 32, 40, 24)};
    p.SetupSplitCollection(3, rects);
    const u32 graphicsBefore = QZCore::Memory::Policies::Graphics().GetTotalAllocatedMemory();
    IBitmap* third = p.GetBitmapRect(false, 2);
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(40u, third->GetSize().x);
    EXPECT_EQ(24u, third->GetSize().y);
    // One bitmap made: 40 x 24 texels rounded to 8 x 8 tiles.
    EXPECT_LE(QZCore::Memory::Policies::Graphics().GetTotalAllocatedMemory() - graphicsBefore, 40u * 24 * 4 + 256);
    const std::vector<GXHost::TexCopy> copies = GXHost::TexCopies();
    ASSERT_EQ(1u, copies.size());
    EXPECT_EQ(static_cast<WiiBitmap*>(third)->TextureBuffer(), copies[0].dest);
    EXPECT_EQ(third, p.GetBitmapRect(false, 2));
    // An index beyond the collection answers null, makes no bitmap and copies nothing (it used to read past
    // the rectangles and the collection; the last ones lie gigabytes past them, out of any build's memory).
    const u32 graphicsHeld = QZCore::Memory::Policies::Graphics().GetTotalAllocatedMemory();
    for (u32 index : {3u, 4u, 0x10000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(nullptr, p.GetBitmapRect(false, index)) << index;
        EXPECT_EQ(2u, GXHost::TexCopies().size()) << index;
        EXPECT_EQ(graphicsHeld, QZCore::Memory::Policies::Graphics().GetTotalAllocatedMemory()) << index;
    }
}

}  // namespace
