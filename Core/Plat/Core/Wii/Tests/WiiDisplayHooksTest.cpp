#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ConsoleSdk/GX.h"
#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/HBM.h"
#include "ConsoleSdk/MTX.h"
#include "ConsoleSdk/SC.h"
#include "ConsoleSdk/VI.h"
#include "Core/CrossPlat/Sound/IDevice.h"
#include "Core/Plat/Display/Wii/Tests/FakeScheduler.h"
#include "Core/Plat/Core/Wii/WiiHomeButtonMenuDisplay.h"
#include "Core/Plat/Core/Wii/WiiResetDisplay.h"
#include "Core/Plat/Display/Wii/WiiDevice.h"
#include "Core/Plat/Input/Wii/Tests/InputFixture.h"

using namespace QZCore;
using namespace QZCore::Core;

namespace {

class SilentSound : public Sound::IDevice {
public:
    u32 GetDefaultSampleRate() const override { return 32000; }
    Sound::IBufferStatic* CreateBufferStatic(u32, u32, const s16*, u32, bool) override { return nullptr; }
    Sound::IBufferStream* CreateBufferStream(u32, u32, u32, u32, bool, int) override { return nullptr; }
    void DestroyBufferStatic(Sound::IBufferStatic*) override {}
    void DestroyBufferStream(Sound::IBufferStream*) override {}
    void SetMasterLevel(float dB) override { level = dB; }
    float GetMasterLevel() const override { return level; }
    void Pause() override {}
    void Unpause() override {}
    float level = 0.0f;
};

// What the game draws in a frame: the whole display in one opaque colour.
void DrawGameFrame(u32 width, u32 height, u8 grey) {
    Mtx44 projection;
    C_MTXOrtho(projection, 0.0f, static_cast<float>(height), 0.0f, static_cast<float>(width), 0.0f, 1.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetViewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f);
    GXSetScissor(0, 0, width, height);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{grey, grey, grey, 0xFF});
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0_RAS);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition2f32(0.0f, 0.0f);
    GXPosition2f32(static_cast<float>(width), 0.0f);
    GXPosition2f32(static_cast<float>(width), static_cast<float>(height));
    GXPosition2f32(0.0f, static_cast<float>(height));
    GXEnd();
}

u32 Rgb(int x, int y) { return GXHost::EfbPixel(x, y) >> 8; }

}  // namespace

class WiiDisplayHooksTest : public InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        GXHost::Reset();
        VIHost::Reset();
        Host::HomeMenu::Reset();
    }
    void TearDown() override {
        GXHost::SetRasterize(false);
        SCHost::SetAspectRatio(-1);
        device_.reset();
        VIHost::Reset();
        InputFixture::TearDown();
    }
    void MakeDisplay(bool widescreen = false) {
        SCHost::SetAspectRatio(widescreen ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3);
        device_.reset(new Display::WiiDevice(Display::WiiDisplayConfig(), scheduler_));
    }

    ClockFakeScheduler scheduler_;
    std::unique_ptr<Display::WiiDevice> device_;
    SilentSound sound_;
};

TEST_F(WiiDisplayHooksTest, FadeDarkensEachFrameOverTheGameAndEndsBlackThenTheOutputGoesBlack) {
    MakeDisplay();
    const u32 w = device_->GetWidth(), h = device_->GetHeight();
    WiiResetDisplay display(*device_);
    resetPowerOff_->SetDisplay(&display);
    GXHost::SetRasterize(true);
    VIHost::StepRetraces(2);
    device_->Present();
    VIHost::StepRetraces(2);
    ASSERT_FALSE(VIHost::IsBlack());

    resetPowerOff_->ScheduleReset(RESET_POWEROFF);
    const float dt = 0.125f;
    float fadeTime = 0.0f;
    std::vector<u32> centre;
    Host::LeaveRecord left;
    for (int frame = 0; frame < 20 && left.how.empty(); ++frame) {
        DrawGameFrame(w, h, 0xFF);
        try {
            resetPowerOff_->Tick(dt, nullptr, nullptr, display, &sound_);
        } catch (const LeftProgram& l) {
            left = l.record;
            break;
        }
        fadeTime += dt;
        float progress = fadeTime / ResetPowerOff::kFadeTime;
        if (progress > 1.0f) progress = 1.0f;
        const u32 grey = 255u - WiiResetDisplay::FadeAlpha(progress);
        EXPECT_EQ(Rgb(w / 2, h / 2), grey * 0x010101u) << "frame " << frame;
        EXPECT_EQ(Rgb(0, 0), Rgb(w - 1, h - 1));
        centre.push_back(Rgb(w / 2, h / 2));

        const GXHost::Primitive fade = GXHost::Primitives().back();
        EXPECT_FALSE(fade.textured);
        EXPECT_EQ(GX_BM_BLEND, fade.blend);
        EXPECT_EQ(GX_BL_SRCALPHA, fade.blendSrc);
        EXPECT_EQ(GX_BL_INVSRCALPHA, fade.blendDst);
        EXPECT_EQ(GX_ORTHOGRAPHIC, fade.projectionType);
        EXPECT_FALSE(GXHost::GetState().zCompare);
        EXPECT_EQ(GX_CULL_NONE, GXHost::GetState().cull);
        device_->Present();
    }
    // Half a second at eight frames a second: four darkening frames, the last one black, then the program
    // leaves with the video output blacked out.
    ASSERT_EQ(4u, centre.size());
    for (size_t i = 1; i < centre.size(); ++i) EXPECT_LT(centre[i], centre[i - 1]);
    EXPECT_EQ(0u, centre.back());
    EXPECT_EQ("power off", left.how);
    EXPECT_TRUE(VIHost::IsBlack());
}

TEST_F(WiiDisplayHooksTest, FadeAlphaFollowsTheProgress) {
    EXPECT_EQ(0, WiiResetDisplay::FadeAlpha(0.0f));
    EXPECT_EQ(127, WiiResetDisplay::FadeAlpha(0.5f));
    EXPECT_EQ(255, WiiResetDisplay::FadeAlpha(1.0f));
    EXPECT_EQ(255, WiiResetDisplay::FadeAlpha(3.0f));
    EXPECT_EQ(0, WiiResetDisplay::FadeAlpha(-1.0f));
}

TEST_F(WiiDisplayHooksTest, MenuDrawsInItsOwnProjectionOverTheWholeDisplay) {
    for (bool widescreen : {false, true}) {
        SCOPED_TRACE(widescreen);
        GXHost::Reset();
        MakeDisplay(widescreen);
        WiiHomeButtonMenuDisplay display(*device_);
        EXPECT_EQ(widescreen, display.IsWidescreen());
        EXPECT_FLOAT_EQ(device_->GetRefreshRate(), display.GetRefreshRate());

        const float width = widescreen ? 832.0f : 608.0f;
        display.PrepareMenuDraw(width);
        const GXHost::State state = GXHost::GetState();
        EXPECT_EQ(GX_ORTHOGRAPHIC, state.projectionType);
        // x from -width/2 to width/2 and y from the reference height's half (top) down to minus it.
        EXPECT_NEAR(2.0f / width, state.projection[0][0], 1e-7);
        EXPECT_NEAR(0.0f, state.projection[0][3], 1e-6);
        EXPECT_NEAR(2.0f / device_->GetReferenceHeight(), state.projection[1][1], 1e-7);
        EXPECT_NEAR(0.0f, state.projection[1][3], 1e-6);
        EXPECT_EQ(GX_PNMTX0, state.currentMtx);
        EXPECT_EQ(1.0f, state.posMtx[0][0][0]);
        EXPECT_EQ(0.0f, state.posMtx[0][0][3]);
        EXPECT_EQ(static_cast<float>(device_->GetWidth()), state.viewport[2]);
        EXPECT_EQ(static_cast<float>(device_->GetHeight()), state.viewport[3]);
        EXPECT_EQ(device_->GetWidth(), state.scissor[2]);
        EXPECT_EQ(device_->GetHeight(), state.scissor[3]);

        // The menu library draws in that projection; the title bar reaches the top corners of the frame.
        GXHost::SetRasterize(true);
        DrawGameFrame(device_->GetWidth(), device_->GetHeight(), 0x40);
        display.PrepareMenuDraw(width);
        HBMDataInfo info = HBMDataInfo();
        HBMCreate(&info);
        GXHost::ClearRecording();
        HBMDraw();
        EXPECT_FALSE(GXHost::Primitives().empty());
        EXPECT_EQ(0xE8E8E8u, Rgb(0, 0));
        EXPECT_EQ(0xE8E8E8u, Rgb(device_->GetWidth() - 1, 0));
        EXPECT_LT(Rgb(device_->GetWidth() / 2, device_->GetHeight() / 2), 0x404040u);  // the game dimmed
        GXHost::SetRasterize(false);
        HBMDelete();
    }
}

TEST_F(WiiDisplayHooksTest, MenuBlackoutThickensToBlackBeforeTheMenuResets) {
    MakeDisplay();
    WiiHomeButtonMenuDisplay display(*device_);
    HBMDataInfo info = HBMDataInfo();
    HBMCreate(&info);
    HBMStartBlackOut();
    std::vector<int> veil;
    HBMSelectBtnNum choice = HBM_SELECT_NULL;
    for (int i = 0; i < 100 && choice == HBM_SELECT_NULL; ++i) {
        choice = HBMCalc(nullptr);
        if (choice != HBM_SELECT_NULL) break;
        display.PrepareMenuDraw(608.0f);
        GXHost::ClearRecording();
        HBMDraw();
        veil.push_back(GXHost::Primitives().back().vertices[0].colour[3]);
    }
    EXPECT_EQ(HBM_SELECT_BTN2, choice);
    ASSERT_GE(veil.size(), 2u);
    for (size_t i = 1; i < veil.size(); ++i) EXPECT_GE(veil[i], veil[i - 1]);
    EXPECT_EQ(255, veil.back());
    HBMDelete();
}
