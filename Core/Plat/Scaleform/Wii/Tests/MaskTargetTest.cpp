// Masks, render targets and filters over the recorded GX calls. Nothing in the game sets a display render
// target, so these tests set one themselves, as the kit would.
#include "Core/Plat/Scaleform/Wii/Tests/RendererFixture.h"

namespace {

class TargetTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        display_ = static_cast<GRenderTargetWiiImpl*>(r_->CreateRenderTarget());
        GRenderTargetWii::WiiRenderTargetParams params = {GX_PF_RGB8_Z24, GX_ZC_LINEAR, &mode_};
        display_->InitRenderTarget(params);
        r_->SetDisplayRenderTarget(display_, true);
        Begin();
    }
    void TearDown() override {
        display_->Release();
        RendererTest::TearDown();
    }
    GRenderTargetWiiImpl* display_ = nullptr;
};

TEST_F(RendererTest, MaskLevelsAndTheirDepthTests) {
    Begin();
    struct Step {
        GRenderer::SubmitMaskMode mode;
        int level;
        GXCompare submitTest;
    };
    const Step steps[] = {{GRenderer::Mask_Clear, 1, GX_ALWAYS},
                          {GRenderer::Mask_Increment, 2, GX_GREATER},
                          {GRenderer::Mask_Decrement, 1, GX_ALWAYS}};
    for (const Step& s : steps) {
        GXHost::ClearRecording();
        r_->BeginSubmitMask(s.mode);
        GXHost::State st = GXHost::GetState();
        EXPECT_EQ(s.level, r_->GetMaskLevel());
        EXPECT_EQ(s.submitTest, st.zFunc);
        EXPECT_TRUE(st.zUpdate);
        EXPECT_FALSE(st.colourUpdate);
        r_->EndSubmitMask();
        st = GXHost::GetState();
        EXPECT_EQ(GX_EQUAL, st.zFunc);
        EXPECT_FALSE(st.zUpdate);
        EXPECT_TRUE(st.colourUpdate);
    }
    // The clear resets the viewport's depth to 254/255.
    r_->BeginSubmitMask(GRenderer::Mask_Clear);
    const std::vector<GXHost::Primitive> p = GXHost::Primitives();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(GX_VTXFMT6, p.back().format);
    EXPECT_EQ(-254.0f, p.back().vertices[0].pos[2]);
    r_->DisableMask();
    EXPECT_EQ(0, r_->GetMaskLevel());
    EXPECT_FALSE(GXHost::GetState().zCompare);
}

TEST_F(RendererTest, MaskLevelStopsWhereItsDepthWouldPassTheCleared) {
    Begin();
    r_->BeginSubmitMask(GRenderer::Mask_Clear);
    for (int i = 0; i < 30; ++i) r_->BeginSubmitMask(GRenderer::Mask_Increment);
    EXPECT_EQ(GRendererWiiImpl::kMaxMaskLevel, r_->GetMaskLevel());
    // Depth 10 x (level + 1) stays in front of the cleared 254.
    EXPECT_LT(10 * (r_->GetMaskLevel() + 1), 254);
    // The increments past the limit are undone first, so the nesting comes back to the right level.
    for (int i = 0; i < 25; ++i) r_->BeginSubmitMask(GRenderer::Mask_Decrement);
    EXPECT_EQ(6, r_->GetMaskLevel());
}

TEST_F(RendererTest, EndSubmitMaskLeavesTheBlenderAtNone) {
    Begin();
    r_->PushBlendMode(GRenderer::Blend_Add);
    r_->BeginSubmitMask(GRenderer::Mask_Clear);
    EXPECT_EQ(GRenderer::BlendType(15), r_->GetBlendMode());
    r_->EndSubmitMask();
    EXPECT_EQ(GRenderer::Blend_None, r_->GetBlendMode());
    EXPECT_EQ(GX_BL_INVSRCALPHA, GXHost::GetState().blendDst);
}

TEST_F(RendererTest, WithoutADisplayTargetPushAndPopDoNothing) {
    Begin();
    GXHost::ClearRecording();
    GTexture* t = r_->PushTempRenderTarget(GRectF(0, 0, 10, 10), 100, 50);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(nullptr, r_->GetCurrentRenderTarget());
    r_->PopRenderTarget();
    EXPECT_EQ(0, Count("GXCopyTex"));
}

TEST_F(TargetTest, TemporaryTargetsAreSizedWithTheCopyMarginAndReused) {
    GTexture* t = r_->PushTempRenderTarget(GRectF(0, 0, 100, 50), 100, 50);
    GTextureWiiImpl* tex = static_cast<GTextureWiiImpl*>(t);
    EXPECT_EQ(128, tex->TexWidth);
    EXPECT_EQ(64, tex->TexHeight);  // 50 + 2 -> 64
    GRenderTargetWiiImpl* rt = r_->GetCurrentRenderTarget();
    EXPECT_EQ(100u, rt->TargetWidth);
    EXPECT_EQ(50u, rt->TargetHeight);
    // The copy-out takes the target and its margin and stays within the texture.
    GXHost::ClearRecording();
    r_->PopRenderTarget();
    std::vector<GXHost::TexCopy> copies = GXHost::TexCopies();
    ASSERT_EQ(1u, copies.size());
    EXPECT_EQ(128, copies[0].width);
    EXPECT_EQ(64, copies[0].height);
    EXPECT_EQ(128, copies[0].dstWidth);
    EXPECT_EQ(64, copies[0].dstHeight);
    EXPECT_EQ(display_, r_->GetCurrentRenderTarget());

    // Free again: a smaller request reuses it as it is.
    EXPECT_EQ(t, r_->PushTempRenderTarget(GRectF(0, 0, 90, 40), 90, 40));
    r_->PopRenderTarget();
    // 63 high fits 64 only without the copy's margin: the free target gets a texture with room for it.
    GTextureWiiImpl* taller = static_cast<GTextureWiiImpl*>(r_->PushTempRenderTarget(GRectF(0, 0, 90, 63), 90, 63));
    EXPECT_EQ(128, taller->TexHeight);
    r_->PopRenderTarget();
    EXPECT_EQ(1u, r_->GetTempRenderTargets().size());
}

TEST_F(TargetTest, CopyOutOfATargetAsLargeAsItsTextureStaysInTheTexture) {
    GTextureWiiImpl* tex = static_cast<GTextureWiiImpl*>(r_->CreateTexture());
    tex->InitDynamicTexture(32, 32, GImageBase::Image_ARGB_8888, 0, 0);
    GRenderTargetWiiImpl* rt = static_cast<GRenderTargetWiiImpl*>(r_->CreateRenderTarget());
    rt->InitRenderTarget(tex);
    r_->PushRenderTarget(GRectF(0, 0, 32, 32), rt);
    GXHost::ClearRecording();
    r_->PopRenderTarget();
    const std::vector<GXHost::TexCopy> copies = GXHost::TexCopies();
    ASSERT_EQ(1u, copies.size());
    EXPECT_EQ(32, copies[0].width);
    EXPECT_EQ(32, copies[0].height);
    rt->Release();
    tex->Release();
}

TEST_F(TargetTest, ReleaseKeepsTargetsInUseAndFreeOnesWithinTheBudget) {
    GTexture* inUse = r_->PushTempRenderTarget(GRectF(0, 0, 1, 1), 120, 120);  // 128 x 128
    inUse->AddRef();
    r_->PopRenderTarget();
    // The first is held: a second target is made.
    r_->PushTempRenderTarget(GRectF(0, 0, 1, 1), 20, 20);  // 32 x 32
    r_->PopRenderTarget();
    ASSERT_EQ(2u, r_->GetTempRenderTargets().size());
    r_->ReleaseTempRenderTargets(64 * 64);
    ASSERT_EQ(1u, r_->GetTempRenderTargets().size());
    EXPECT_EQ(inUse, r_->GetTempRenderTargets()[0]->pTexture.GetPtr());
    inUse->Release();
    r_->ReleaseTempRenderTargets(0);
    EXPECT_TRUE(r_->GetTempRenderTargets().empty());
}

TEST_F(TargetTest, PoppingATargetWithoutATextureCopiesNothing) {
    GRenderTargetWiiImpl* plain = static_cast<GRenderTargetWiiImpl*>(r_->CreateRenderTarget());
    GRenderTargetWii::WiiRenderTargetParams params = {GX_PF_RGB8_Z24, GX_ZC_LINEAR, nullptr};
    plain->InitRenderTarget(params);
    r_->PushRenderTarget(GRectF(0, 0, 64, 64), plain);
    EXPECT_EQ(64, r_->GetViewport().Width);
    GXHost::ClearRecording();
    r_->PopRenderTarget();
    EXPECT_EQ(0, Count("GXCopyTex"));
    EXPECT_EQ(display_, r_->GetCurrentRenderTarget());
    plain->Release();
}

TEST_F(TargetTest, FilterPlansAndSupport) {
    struct Case {
        Float blurX, blurY;
        UInt mode, passes;
        UInt support;
        UInt filters;  // passes the blur takes
    };
    const Case cases[] = {
        {2, 2, 0, 1, 1, 1},  // one pass of 2 x 2 samples
        {3, 3, 0, 1, 3, 2},  // 9 samples: several passes
        {4, 4, 0, 1, 3, 2},  // 16 > 8: a horizontal and a vertical pass
        {2, 2, 2, 1, 1, 1},  // a shadow of 4 + 1 samples in one pass
        {1, 1, 0, 2, 3, 2},
    };
    GTextureWiiImpl* source = MakeTexture(GImageBase::Image_ARGB_8888, 32, 32);
    for (const Case& c : cases) {
        GRenderer::BlurFilterParams p;
        p.BlurX = c.blurX;
        p.BlurY = c.blurY;
        p.Mode = c.mode;
        p.Passes = c.passes;
        EXPECT_EQ(c.support, r_->CheckFilterSupport(p)) << c.blurX;
        GRenderer::Stats before, after;
        r_->GetRenderStats(&before);
        r_->DrawBlurRect(source, GRectF(0, 0, 32, 32), GRectF(0, 0, 32, 32), p);
        r_->GetRenderStats(&after);
        EXPECT_EQ(c.filters, after.Filters - before.Filters) << c.blurX;
    }
    source->Release();
}

TEST_F(TargetTest, BlurBatchesTakeOnlyTheSamplesTheKernelHas) {
    GTextureWiiImpl* source = MakeTexture(GImageBase::Image_ARGB_8888, 32, 32);
    GRenderer::BlurFilterParams p;
    p.BlurX = 10;  // a horizontal pass of 10 samples (8, then 2), then a last pass of one
    p.BlurY = 1;
    GXHost::ClearRecording();
    r_->DrawBlurRect(source, GRectF(0, 0, 32, 32), GRectF(0, 0, 32, 32), p);
    std::vector<GXHost::Primitive> quads;
    for (const GXHost::Primitive& q : GXHost::Primitives())
        if (q.format == GX_VTXFMT5) quads.push_back(q);
    ASSERT_EQ(3u, quads.size());
    EXPECT_EQ(8, quads[0].vertices[0].texCount);
    EXPECT_EQ(2, quads[1].vertices[0].texCount);
    EXPECT_EQ(2, quads[1].combiner.numTevStages);
    EXPECT_EQ(1, quads[2].vertices[0].texCount);
    // Weight trunc(510 / 10) = 51 on every sample; the first sample 4.5 texels left.
    EXPECT_EQ(51, quads[0].combiner.reg[GX_TEVREG0].r);
    EXPECT_EQ(-4.5f, quads[0].vertices[0].texAll[0][0]);
    source->Release();
}

TEST_F(TargetTest, LaterPassesReadTheTemporaryTextureFromItsOrigin) {
    GTextureWiiImpl* source = MakeTexture(GImageBase::Image_ARGB_8888, 64, 64);
    GRenderer::BlurFilterParams p;
    p.BlurX = p.BlurY = 4;  // two passes
    GXHost::ClearRecording();
    r_->DrawBlurRect(source, GRectF(10, 20, 42, 52), GRectF(0, 0, 32, 32), p);
    std::vector<GXHost::Primitive> quads;
    for (const GXHost::Primitive& q : GXHost::Primitives())
        if (q.format == GX_VTXFMT5) quads.push_back(q);
    ASSERT_EQ(2u, quads.size());
    // The first pass reads the source rectangle (4 samples from x - 1.5), the second the pass's result at 0.
    EXPECT_EQ(10.0f - 1.5f, quads[0].vertices[0].texAll[0][0]);
    EXPECT_EQ(20.0f, quads[0].vertices[0].texAll[0][1]);
    EXPECT_EQ(0.0f, quads[1].vertices[0].texAll[0][0]);
    EXPECT_EQ(0.0f - 1.5f, quads[1].vertices[0].texAll[0][1]);
    source->Release();
}

TEST_F(TargetTest, ColourMatrixStages) {
    GTextureWiiImpl* source = MakeTexture(GImageBase::Image_ARGB_8888, 8, 8);
    // Red halved, the rest kept: one positive stage per input channel, a final x4 scale.
    Float m[20] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    GXHost::ClearRecording();
    r_->DrawColorMatrixRect(source, GRectF(0, 0, 8, 8), GRectF(0, 0, 8, 8), m);
    GXHost::Combiner cb = GXHost::Primitives().back().combiner;
    ASSERT_EQ(4, cb.numTevStages);
    EXPECT_EQ(GX_CS_SCALE_4, cb.stage[3].colorScale);
    EXPECT_EQ(31, cb.kColor[0].r);  // trunc(63.25 x 0.5)
    // A negative coefficient adds a subtracting stage for its input channel.
    m[1] = -0.25f;
    GXHost::ClearRecording();
    r_->DrawColorMatrixRect(source, GRectF(0, 0, 8, 8), GRectF(0, 0, 8, 8), m);
    cb = GXHost::Primitives().back().combiner;
    ASSERT_EQ(5, cb.numTevStages);
    EXPECT_EQ(GX_TEV_SUB, cb.stage[2].colorOp);
    // No matrix: a plain copy.
    GXHost::ClearRecording();
    r_->DrawColorMatrixRect(source, GRectF(0, 0, 8, 8), GRectF(0, 0, 8, 8), nullptr);
    cb = GXHost::Primitives().back().combiner;
    EXPECT_EQ(1, cb.numTevStages);
    EXPECT_EQ(GX_CC_TEXC, cb.stage[0].colorIn[3]);
    source->Release();
}

}  // namespace
