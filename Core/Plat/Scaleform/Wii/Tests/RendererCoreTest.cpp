// The renderer's core over the recorded GX calls: the display set-up with the clipped viewport and frame,
// blend modes and their stack, the user data "alpha", alpha composition, capabilities and the state without
// a video mode.
#include "Core/Plat/Scaleform/Wii/Tests/RendererFixture.h"

namespace {

TEST_F(RendererTest, ViewportIsClippedToTheBufferAndTheFrameFollows) {
    struct Case {
        GViewport in;
        Float x0, x1;
        SInt left, width;
        Float frameLeft, frameRight;  // the frame's x that land on the clipped viewport's edges
    };
    const Case cases[] = {
        // Left -100 of a 740-wide viewport: the frame's left edge moves right by 100/740 of its width.
        {GViewport(640, 480, -100, 0, 740, 480), 0, 740, 0, 640, 100, 740},
        // Beyond the right edge: the right edge of the frame is cut in proportion.
        {GViewport(640, 480, 100, 0, 740, 480), 0, 740, 100, 540, 0, 540},
        // A zero-width frame counts as one unit wide.
        {GViewport(640, 480, 0, 0, 640, 480), 50, 50, 0, 640, 50, 50},
        // Entirely off to the left: nothing remains.
        {GViewport(640, 480, -800, 0, 740, 480), 0, 740, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        r_->BeginDisplay(GColor(), c.in, c.x0, c.x1, 0, 480);
        const GViewport& v = r_->GetViewport();
        EXPECT_EQ(c.left, v.Left);
        EXPECT_EQ(c.width, v.Width);
        if (c.width == 0 || c.x0 == c.x1) continue;
        const GMatrix2D& m = r_->GetViewportMatrix();
        EXPECT_NEAR(-1.0f, m.M_[0][0] * c.frameLeft + m.M_[0][2], 1e-4f);
        EXPECT_NEAR(1.0f, m.M_[0][0] * c.frameRight + m.M_[0][2], 1e-4f);
    }
    // The scissor is the viewport and the GPU viewport the clipped rectangle.
    r_->BeginDisplay(GColor(), GViewport(640, 480, -100, 20, 740, 400), 0, 740, 0, 400);
    const GXHost::State s = GXHost::GetState();
    EXPECT_EQ(0u, s.scissor[0]);
    EXPECT_EQ(20u, s.scissor[1]);
    EXPECT_EQ(640u, s.scissor[2]);
    EXPECT_EQ(400u, s.scissor[3]);
    EXPECT_EQ(640.0f, s.viewport[2]);
    EXPECT_FALSE(s.viewportJitter);  // a progressive mode draws frames, not fields
}

TEST_F(RendererTest, ScissorIsHeldInsideTheViewportAndNarrowsTheFrame) {
    GViewport v(640, 480, 0, 0, 640, 480, GViewport::View_UseScissorRect);
    v.ScissorLeft = -10;
    v.ScissorTop = 100;
    v.ScissorWidth = 330;
    v.ScissorHeight = 500;
    r_->BeginDisplay(GColor(), v, 0, 640, 0, 480);
    const GXHost::State s = GXHost::GetState();
    EXPECT_EQ(0u, s.scissor[0]);
    EXPECT_EQ(100u, s.scissor[1]);
    EXPECT_EQ(320u, s.scissor[2]);
    EXPECT_EQ(380u, s.scissor[3]);
    // The frame maps onto the scissor: x = 0 and 320 are the edges.
    const GMatrix2D& m = r_->GetViewportMatrix();
    EXPECT_NEAR(-1.0f, m.M_[0][2], 1e-4f);
    EXPECT_NEAR(1.0f, m.M_[0][0] * 320 + m.M_[0][2], 1e-4f);
}

TEST_F(RendererTest, FieldRenderingJittersTheViewport) {
    mode_.field_rendering = 1;
    Begin();
    EXPECT_TRUE(GXHost::GetState().viewportJitter);
    // Drawing into a texture never jitters.
    Begin(GColor(), GViewport::View_IsRenderTexture);
    EXPECT_FALSE(GXHost::GetState().viewportJitter);
}

TEST_F(RendererTest, BlendStackKeepsTheModesAboveLayer) {
    Begin();
    EXPECT_EQ(GRenderer::Blend_None, r_->GetBlendMode());
    r_->PushBlendMode(GRenderer::Blend_Add);
    EXPECT_EQ(GX_BL_ONE, GXHost::GetState().blendDst);
    GXHost::ClearRecording();
    r_->PushBlendMode(GRenderer::Blend_Normal);  // never changes the blender
    EXPECT_EQ(GRenderer::Blend_Add, r_->GetBlendMode());
    EXPECT_EQ(0, Count("GXSetBlendMode"));
    r_->PopBlendMode();  // finds Add in the stack: nothing changes
    EXPECT_EQ(GRenderer::Blend_Add, r_->GetBlendMode());
    EXPECT_EQ(0, Count("GXSetBlendMode"));
    r_->PopBlendMode();
    EXPECT_EQ(GRenderer::Blend_None, r_->GetBlendMode());
    EXPECT_EQ(GX_BL_INVSRCALPHA, GXHost::GetState().blendDst);
    r_->PopBlendMode();  // empty: nothing
    EXPECT_EQ(GRenderer::Blend_None, r_->GetBlendMode());
}

TEST_F(RendererTest, BlendTableRows) {
    struct Row {
        GRenderer::BlendType type;
        GXBlendMode mode;
        GXBlendFactor src, dst;
    };
    const Row rows[] = {
        {GRenderer::Blend_Multiply, GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_INVSRCALPHA},
        {GRenderer::Blend_Screen, GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA},
        {GRenderer::Blend_Add, GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE},
        {GRenderer::Blend_Subtract, GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE},
        {GRenderer::Blend_HardLight, GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA},
        {GRenderer::BlendType(15), GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO},  // the mask drawing row
    };
    for (const Row& row : rows) {
        Begin();
        r_->ApplyBlendMode(row.type);
        const GXHost::State s = GXHost::GetState();
        EXPECT_EQ(row.mode, s.blend) << row.type;
        EXPECT_EQ(row.src, s.blendSrc) << row.type;
        EXPECT_EQ(row.dst, s.blendDst) << row.type;
    }
}

TEST_F(RendererTest, UserDataAlphaTakesOneForSourceAlphaUntilPopped) {
    struct Case {
        const char* text;
        bool taken;
    };
    const Case cases[] = {{"alpha", true}, {"Alpha", false}, {"alphas", false}, {"", false}, {nullptr, false}};
    for (const Case& c : cases) {
        Begin();
        GRenderer::UserData data;
        data.pString = c.text;
        EXPECT_EQ(c.taken, r_->PushUserData(&data)) << (c.text ? c.text : "(none)");
        r_->ApplyBlendMode(GRenderer::Blend_Normal);
        EXPECT_EQ(c.taken ? GX_BL_ONE : GX_BL_SRCALPHA, GXHost::GetState().blendSrc);
        r_->PopUserData();
        r_->ApplyBlendMode(GRenderer::Blend_Normal);
        EXPECT_EQ(GX_BL_SRCALPHA, GXHost::GetState().blendSrc);
    }
}

TEST_F(RendererTest, AlphaCompositionWritesAlphaExceptWhenAdding) {
    Begin(GColor(), GViewport::View_AlphaComposite);
    for (int mode = GRenderer::Blend_None; mode <= GRenderer::Blend_HardLight; ++mode) {
        r_->ApplyBlendMode(GRenderer::BlendType(mode));
        const GXHost::State s = GXHost::GetState();
        EXPECT_EQ(mode != GRenderer::Blend_Add, s.alphaUpdate != 0) << mode;
        EXPECT_NE(GX_BL_SRCALPHA, s.blendSrc) << mode;
    }
}

TEST_F(RendererTest, CapabilitiesAndTheStateWithoutAMode) {
    GRenderer::RenderCaps caps;
    ASSERT_TRUE(r_->GetRenderCaps(&caps));
    EXPECT_EQ(0x8433CDu, caps.CapBits);
    EXPECT_EQ(0x1Bu, caps.VertexFormats);
    EXPECT_EQ(0x30Bu, caps.BlendModes);
    EXPECT_EQ(1024u, caps.MaxTextureSize);

    r_->ResetVideoMode();
    EXPECT_EQ(GRendererWii::DisplayStatus_NoModeSet, r_->CheckDisplayStatus());
    EXPECT_FALSE(r_->GetRenderCaps(&caps));
    GXHost::ClearRecording();
    // Without a mode nothing reaches the GPU.
    Begin(GColor(255, 0, 0, 255));
    const SInt16 v[6] = {0, 0, 100, 0, 0, 100};
    const UInt16 i[3] = {0, 1, 2};
    r_->SetVertexData(v, 3, GRenderer::Vertex_XY16i);
    r_->SetIndexData(i, 3, GRenderer::Index_16);
    r_->FillStyleColor(GColor(255, 0, 0, 255));
    r_->DrawIndexedTriList(0, 0, 3, 0, 1);
    r_->DrawLineStrip(0, 2);
    r_->BeginSubmitMask(GRenderer::Mask_Clear);
    EXPECT_TRUE(GXHost::Calls().empty());
}

TEST_F(RendererTest, BackgroundQuadOnlyWhenItsAlphaIsNotZero) {
    Begin(GColor(10, 20, 30, 0));
    EXPECT_TRUE(GXHost::Primitives().empty());
    Begin(GColor(10, 20, 30, 200));
    const std::vector<GXHost::Primitive> p = GXHost::Primitives();
    ASSERT_EQ(1u, p.size());
    EXPECT_EQ(GX_QUADS, p[0].type);
    EXPECT_EQ(GX_VTXFMT1, p[0].format);
    EXPECT_EQ(10, p[0].matColour.r);
    EXPECT_EQ(200, p[0].matColour.a);
}

}  // namespace
