// The console's Flash service: the loader's glyph-cache settings, the renderer holder with its render
// configuration, engine bitmaps as kit textures, and the display device's holder.
#include <gtest/gtest.h>

#include <memory>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/VI.h"
#include "Core/CrossPlat/Scaleform/Tests/MovieFiles.h"
#include "Core/Plat/Display/Wii/Tests/FakeScheduler.h"
#include "Core/Plat/Display/Wii/WiiDevice.h"
#include "Core/Plat/Graphics/Wii/WiiBitmap.h"
#include "Core/Plat/Graphics/Wii/WiiGraphics.h"
#include "Core/Plat/Scaleform/Wii/GRendererWiiImpl.h"
#include "Core/Plat/Scaleform/Wii/WiiScaleform.h"

using namespace QZCore::Scaleform;

namespace {

// Checks the objects that WiiScaleform makes: the renderer holder with its kit renderer and
// configuration, the loader made on top of a holder, and kit textures made from engine bitmaps.
// Each test starts with the GX and VI recorders reset and a new service, creates a holder from it,
// and reads the results through the holder or the loader. The last test goes through the display
// device, which asks the service for a holder and keeps it. Order matters when taking things down:
// the loader goes before its holder, and the service outlives what the tests made from it.
class HolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        GXHost::Reset();
        VIHost::Reset();
        scaleform_.reset(new WiiScaleform());
    }
    // Runs after the test body has returned, so holders kept in local variables are gone before
    // the service is.
    void TearDown() override { scaleform_.reset(); }
    GXRenderModeObj mode_ = GXNtsc480IntDf;
    std::unique_ptr<WiiScaleform> scaleform_;
};

TEST_F(HolderTest, LoaderHasTheConsolesGlyphCacheSettings) {
    FlashTest::MovieFiles files;
    WiiRenderer* holder = scaleform_->CreateRenderer(mode_);
    Loader* loader = scaleform_->CreateLoader(files, *holder);
    // The cast gives null for a loader of any other class, so this checks the kind the service
    // makes as well as that there is one.
    ASSERT_NE(nullptr, dynamic_cast<WiiLoader*>(loader));
    GFxFontCacheManager* cache = loader->GetGFxLoader()->GetFontCacheManager();
    ASSERT_NE(nullptr, cache);
    const GFxFontCacheManager::TextureConfig& c = cache->GetTextureConfig();
    // The entries must stand in the same order as in `want`, since the loop compares by position
    // and prints just the index when one differs.
    const UInt got[7] = {c.TextureWidth, c.TextureHeight, c.MaxNumTextures, c.MaxSlotHeight,
                         c.SlotPadding,  c.TexUpdWidth,   c.TexUpdHeight};
    const UInt want[7] = {512, 512, 1, 32, 2, 256, 512};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(want[i], got[i]) << i;
    EXPECT_TRUE(cache->IsDynamicCacheEnabled());
    EXPECT_EQ(1.0f, cache->GetMaxRasterScale());
    // The cache manager came with a reference of its own, which is given back while the loader
    // still exists.
    cache->Release();
    // The loader was made from the holder, so it is destroyed first.
    scaleform_->DestroyLoader(loader);
    scaleform_->DestroyRenderer(holder);
    // Null is accepted by both.
    scaleform_->DestroyLoader(nullptr);
    scaleform_->DestroyRenderer(nullptr);
}

TEST_F(HolderTest, RendererHasTheModeAttachedAndTheConfigurationItsCapabilities) {
    std::unique_ptr<WiiRenderer> holder(scaleform_->CreateRenderer(mode_));
    GRendererWii* r = holder->GetRenderer();
    ASSERT_NE(nullptr, r);
    // The status is already Ok without any call from the test, so creating the holder has attached
    // the display mode.
    EXPECT_EQ(GRendererWii::DisplayStatus_Ok, r->CheckDisplayStatus());
    GFxRenderConfig* config = holder->GetRenderConfig();
    ASSERT_NE(nullptr, config);
    EXPECT_EQ(r, config->GetRenderer());
    // These words are compared whole, so any capability, vertex format or flag that is added or
    // dropped fails the test.
    EXPECT_EQ(0x8433CDu, config->GetRendererCapBits());
    EXPECT_EQ(0x1Bu, config->GetRendererVtxFmts());
    EXPECT_EQ(0x10u, config->GetRenderFlags());
    EXPECT_TRUE(config->IsUsingEdgeAA());
    // The holder's getters take no reference: the renderer is held by the holder and the configuration.
    EXPECT_EQ(2, r->GetRefCount());
}

TEST_F(HolderTest, TextureFromAConsoleBitmapSharesItsDescriptor) {
    ClockFakeScheduler scheduler;
    // The declaration order sets the lifetimes: scheduler, device, graphics, bitmap and holder are
    // destroyed in reverse, each before the objects it was made from.
    QZCore::Display::WiiDevice device{QZCore::Display::WiiDisplayConfig(), scheduler};
    QZCore::Graphics::WiiGraphics graphics(device, nullptr, scheduler);
    std::unique_ptr<QZCore::Graphics::IBitmap> bitmap(
        graphics.CreateBitmap(256, 128, QZCore::Graphics::PIXELFORMAT_R8G8B8A8, QZCore::Graphics::MEMORYLOCATION_DEFAULT));
    ASSERT_NE(nullptr, bitmap);
    std::unique_ptr<WiiRenderer> holder(scaleform_->CreateRenderer(mode_));
    GTexture* texture = holder->CreateScaleformTextureFromBitmap(bitmap.get());
    ASSERT_NE(nullptr, texture);
    GTextureWiiImpl* t = static_cast<GTextureWiiImpl*>(texture);
    const GXTexObj* own = static_cast<QZCore::Graphics::WiiBitmap*>(bitmap.get())->TexObj();
    // The same image address means that the texture uses the bitmap's pixels and no copy was made.
    // The bitmap therefore has to outlive the texture's use.
    EXPECT_EQ(own->image, t->Tex.image);
    EXPECT_EQ(own->width, t->Tex.width);
    // The kit's own size fields do not carry the bitmap's 256 x 128; the real size is in the GX
    // descriptor compared above.
    EXPECT_EQ(1, t->TexWidth);
    EXPECT_EQ(1, t->TexHeight);
    EXPECT_EQ(0, t->TexSize);
    EXPECT_FALSE(t->IsAlpha);
    EXPECT_TRUE(t->IsDataValid());
    // The kit holds another reference: giving the holder's back leaves the texture valid.
    texture->AddRef();
    // Destroying gives back one reference and does not delete outright: the count goes from 2 to
    // 1, and the Release below drops the last one.
    holder->DestroyScaleformTexture(texture);
    EXPECT_EQ(1, texture->GetRefCount());
    EXPECT_TRUE(t->IsDataValid());
    texture->Release();
    holder->DestroyScaleformTexture(nullptr);
}

// A bitmap of another kind cannot give a GPU descriptor: no texture, where a blind cast would read garbage.
class OtherBitmap : public QZCore::Graphics::IBitmap {
public:
    QZCore::Math::Point2<u32> GetSize() const override { return QZCore::Math::Point2<u32>(4, 4); }
    // Size and format are ordinary, and the format is the one accepted in the test above, so a
    // refusal can only come from the class of the bitmap. The other members are stubs that satisfy
    // the interface.
    QZCore::Graphics::PixelFormat GetFormat() const override { return QZCore::Graphics::PIXELFORMAT_R8G8B8A8; }
    bool Lock(QZCore::Graphics::LockMode) override { return false; }
    QZCore::Graphics::BitmapLockData GetLockData() override { return QZCore::Graphics::BitmapLockData(); }
    void Unlock() override {}
    bool IsLocked() const override { return false; }
    void Clear(const QZCore::Graphics::Colour&) override {}
    void Clear(const QZCore::Math::Rectangle<u32>&, const QZCore::Graphics::Colour&) override {}
    void SetPixel(int, int, const QZCore::Graphics::Colour&) override {}
    QZCore::Graphics::Colour GetPixel(int, int) const override { return QZCore::Graphics::Colour(); }
    bool ToBuffer(unsigned char*, const QZCore::Graphics::BufferDef&) const override { return false; }
    bool FromBuffer(const unsigned char*, const QZCore::Graphics::BufferDef&) override { return false; }
    bool ToBuffer(float*, const QZCore::Graphics::BufferDef&) const override { return false; }
    bool FromBuffer(const float*, const QZCore::Graphics::BufferDef&) override { return false; }
    bool Downsample(u32, IBitmap**) const override { return false; }
};

TEST_F(HolderTest, TextureFromABitmapOfAnotherKindIsRefused) {
    std::unique_ptr<WiiRenderer> holder(scaleform_->CreateRenderer(mode_));
    OtherBitmap other;
    EXPECT_EQ(nullptr, holder->CreateScaleformTextureFromBitmap(&other));
    // Null gets the same answer as a foreign bitmap, so a caller has one result to check for.
    EXPECT_EQ(nullptr, holder->CreateScaleformTextureFromBitmap(nullptr));
}

TEST_F(HolderTest, DisplayDeviceKeepsTheHolderBetweenCreateAndDestroy) {
    ClockFakeScheduler scheduler;
    QZCore::Display::WiiDevice device{QZCore::Display::WiiDisplayConfig(), scheduler};
    EXPECT_EQ(nullptr, device.GetScaleformRenderer());
    // The device has the service make the holder and keeps it; the test just borrows the pointer.
    device.CreateScaleformRenderer(*scaleform_);
    QZCore::Scaleform::IRenderer* holder = device.GetScaleformRenderer();
    ASSERT_NE(nullptr, holder);
    // The frame bracket reaches the kit renderer.
    holder->BeginFrame();
    holder->EndFrame();
    // The same service that made the holder destroys it. The borrowed pointer is dead from here
    // on, so the check below asks the device again.
    device.DestroyScaleformRenderer(*scaleform_);
    EXPECT_EQ(nullptr, device.GetScaleformRenderer());
}

}  // namespace
