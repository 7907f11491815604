// Pixels the graphics stand-in draws from the renderer's programmes: each fill over a known background with
// a colour transform and a blend mode gives the colour the stage formula predicts; content under a mask shows
// only inside it; a target copied out into its texture reads back in the sampler.
#include <cstdlib>
#include <cstring>

#include "Core/Plat/Scaleform/Wii/Tests/RendererFixture.h"

namespace {

const uint32_t kBackground = 0x204060FFu;  // (32, 64, 96), alpha 255

// d x factor + s x factor, rounded and held to 255, as the blender does.
int Mix(int s, int fs, int d, int fd) { return std::min(255, (s * fs + d * fd + 127) / 255); }

class PixelTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        GXHost::SetRasterize(true);
        GXHost::FillEfb(kBackground, 0xFFFFFF);
    }
    // A quad over (x0, y0)-(x1, y1) in pixels with fill style 0.
    void Quad(SInt16 x0, SInt16 y0, SInt16 x1, SInt16 y1) {
        vertices_ = {x0, y0, x1, y0, x1, y1, x0, y1};
        static const UInt16 idx[6] = {0, 1, 2, 0, 2, 3};
        r_->SetVertexData(vertices_.data(), 4, GRenderer::Vertex_XY16i);
        r_->SetIndexData(idx, 6, GRenderer::Index_16);
        r_->DrawIndexedTriList(0, 0, 4, 0, 2);
    }
    static void ExpectRgb(int r, int g, int b, uint32_t px, const char* what, int tolerance = 2) {
        EXPECT_NEAR(r, int(px >> 24), tolerance) << what;
        EXPECT_NEAR(g, int((px >> 16) & 0xFF), tolerance) << what;
        EXPECT_NEAR(b, int((px >> 8) & 0xFF), tolerance) << what;
    }
    std::vector<SInt16> vertices_;
};

TEST_F(PixelTest, FillsOverABackgroundByTheStageFormula) {
    // A texture of one colour (100, 150, 200, alpha 255) and an alpha texture of one value (200).
    GImage* img = new GImage(GImageBase::Image_ARGB_8888, 8, 8);
    for (UInt32 y = 0; y < 8; ++y)
        for (UInt32 x = 0; x < 8; ++x) {
            const UInt32 w = 0xFF6496C8u;
            std::memcpy(img->GetScanline(y) + x * 4, &w, 4);
        }
    GTextureWiiImpl* tex = static_cast<GTextureWiiImpl*>(r_->CreateTexture());
    tex->InitTexture(img, 0);
    img->Release();
    GRenderer::FillTexture fill;
    fill.pTexture = tex;
    fill.TextureMatrix.AppendScaling(1.0f / 64, 1.0f / 64);

    GRenderer::Cxform redHalfPlus10;
    redHalfPlus10.M_[0][0] = 0.5f;
    redHalfPlus10.M_[0][1] = 10.0f;
    GRenderer::Cxform alphaHalf;
    alphaHalf.M_[3][0] = 0.5f;

    const int bg[3] = {32, 64, 96};
    struct Case {
        const char* name;
        bool bitmap;
        GColor colour;
        GRenderer::Cxform cx;
        GRenderer::BlendType blend;
        int r, g, b;
    };
    const int a128 = 128;
    const Case cases[] = {
        {"solid", false, GColor(200, 100, 50, 255), GRenderer::Cxform(), GRenderer::Blend_Normal, 200, 100, 50},
        {"solid half alpha", false, GColor(200, 100, 50, 128), GRenderer::Cxform(), GRenderer::Blend_Normal,
         Mix(200, a128, bg[0], 255 - a128), Mix(100, a128, bg[1], 255 - a128), Mix(50, a128, bg[2], 255 - a128)},
        {"solid add", false, GColor(200, 100, 50, 128), GRenderer::Cxform(), GRenderer::Blend_Add,
         Mix(200, a128, bg[0], 255), Mix(100, a128, bg[1], 255), Mix(50, a128, bg[2], 255)},
        // Subtract: the colour is premultiplied by its alpha, then taken off the background.
        {"solid subtract", false, GColor(20, 40, 60, 255), GRenderer::Cxform(), GRenderer::Blend_Subtract, 12, 24, 36},
        // Multiply: premultiplied, times the background, plus the background times one minus alpha.
        {"solid multiply", false, GColor(255, 128, 0, 255), GRenderer::Cxform(), GRenderer::Blend_Multiply,
         Mix(255, bg[0], bg[0], 0), Mix(128, bg[1], bg[1], 0), 0},
        {"bitmap", true, GColor(), GRenderer::Cxform(), GRenderer::Blend_Normal, 100, 150, 200},
        // Red x 127/255 + 10.
        {"bitmap transformed", true, GColor(), redHalfPlus10, GRenderer::Blend_Normal, 50 + 10, 150, 200},
        {"bitmap half alpha", true, GColor(), alphaHalf, GRenderer::Blend_Normal, Mix(100, 127, bg[0], 128),
         Mix(150, 127, bg[1], 128), Mix(200, 127, bg[2], 128)},
    };
    int x = 0;
    for (const Case& c : cases) {
        Begin();
        r_->PushBlendMode(c.blend);
        r_->SetCxform(c.cx);
        if (c.bitmap) r_->FillStyleBitmap(&fill);
        else r_->FillStyleColor(c.colour);
        Quad(SInt16(x), 0, SInt16(x + 20), 20);
        r_->PopBlendMode();
        ExpectRgb(c.r, c.g, c.b, GXHost::EfbPixel(x + 10, 10), c.name);
        // Outside the quad the background stays.
        ExpectRgb(32, 64, 96, GXHost::EfbPixel(x + 10, 30), c.name, 0);
        x += 30;
    }
    tex->Release();
}

TEST_F(PixelTest, GlyphsAndGouraudColours) {
    Begin();
    // Glyphs: the vertex colour, its alpha times the glyph texture's.
    GImage* a8 = new GImage(GImageBase::Image_A_8, 8, 8);
    std::memset(a8->pData, 200, a8->DataSize);
    GTextureWiiImpl* glyphs = static_cast<GTextureWiiImpl*>(r_->CreateTexture());
    glyphs->InitTexture(a8, 0);
    a8->Release();
    GRenderer::BitmapDesc d;
    d.Coords = GRectF(0, 0, 20, 20);
    d.TextureCoords = GRectF(0, 0, 1, 1);
    d.Color = GColor(255, 0, 0, 255);
    r_->DrawBitmaps(&d, 1, 0, 1, glyphs, GMatrix2D());
    ExpectRgb(Mix(255, 200, 32, 55), Mix(0, 200, 64, 55), Mix(0, 200, 96, 55), GXHost::EfbPixel(10, 10), "glyph");
    glyphs->Release();

    // Gouraud: the vertex colours (0xAABBGGRR words), here one colour for the whole triangle.
    struct V {
        SInt16 x, y;
        UInt32 c;
    };
    const V v[3] = {{40, 0, 0xFF00FF00u}, {80, 0, 0xFF00FF00u}, {40, 40, 0xFF00FF00u}};
    const UInt16 idx[3] = {0, 1, 2};
    r_->FillStyleGouraud(GRenderer::GFill_Color, nullptr, nullptr, nullptr);
    r_->SetVertexData(v, 3, GRenderer::Vertex_XY16iC32);
    r_->SetIndexData(idx, 3, GRenderer::Index_16);
    r_->DrawIndexedTriList(0, 0, 3, 0, 1);
    ExpectRgb(0, 255, 0, GXHost::EfbPixel(45, 5), "gouraud");
}

TEST_F(PixelTest, ContentUnderAMaskShowsOnlyInsideIt) {
    Begin();
    r_->BeginSubmitMask(GRenderer::Mask_Clear);
    r_->FillStyleColor(GColor(255, 255, 255, 255));
    Quad(10, 10, 50, 50);  // the mask
    r_->EndSubmitMask();
    // The mask shape itself writes no colour.
    ExpectRgb(32, 64, 96, GXHost::EfbPixel(20, 20), "mask shape", 0);
    r_->FillStyleColor(GColor(255, 0, 0, 255));
    Quad(0, 0, 100, 100);
    ExpectRgb(255, 0, 0, GXHost::EfbPixel(20, 20), "inside");
    ExpectRgb(32, 64, 96, GXHost::EfbPixel(70, 70), "outside", 0);
    // A nested mask: only where both are.
    r_->BeginSubmitMask(GRenderer::Mask_Increment);
    Quad(30, 30, 90, 90);
    r_->EndSubmitMask();
    r_->FillStyleColor(GColor(0, 0, 255, 255));
    Quad(0, 0, 100, 100);
    ExpectRgb(0, 0, 255, GXHost::EfbPixel(40, 40), "inside both");
    ExpectRgb(255, 0, 0, GXHost::EfbPixel(20, 20), "only the outer");
    ExpectRgb(32, 64, 96, GXHost::EfbPixel(70, 70), "only the inner", 0);
    // Without the mask everything is drawn.
    r_->DisableMask();
    r_->FillStyleColor(GColor(0, 255, 0, 255));
    Quad(60, 60, 100, 100);
    ExpectRgb(0, 255, 0, GXHost::EfbPixel(70, 70), "unmasked");
}

TEST_F(PixelTest, ACopiedOutTargetReadsBackInTheSampler) {
    GRenderTargetWiiImpl* display = static_cast<GRenderTargetWiiImpl*>(r_->CreateRenderTarget());
    GRenderTargetWii::WiiRenderTargetParams params = {GX_PF_RGB8_Z24, GX_ZC_LINEAR, &mode_};
    display->InitRenderTarget(params);
    r_->SetDisplayRenderTarget(display, true);
    Begin();
    // A 30 x 20 target over the frame (0, 0)-(30, 20): a green square in its left half.
    GTextureWiiImpl* tex = static_cast<GTextureWiiImpl*>(r_->PushTempRenderTarget(GRectF(0, 0, 30, 20), 30, 20));
    tex->AddRef();
    r_->FillStyleColor(GColor(0, 255, 0, 255));
    Quad(0, 0, 15, 20);
    r_->PopRenderTarget();
    // In the texture: green where drawn, transparent black elsewhere (the target's clear).
    EXPECT_EQ(0x00FF00FFu, GXHost::SampleTexel(tex->Tex, 5, 5));
    EXPECT_EQ(0x00000000u, GXHost::SampleTexel(tex->Tex, 20, 5));
    // Drawn on the display through a bitmap fill.
    GRenderer::FillTexture f;
    f.pTexture = tex;
    const Float tw = Float(tex->TexWidth), th = Float(tex->TexHeight);
    f.TextureMatrix = GMatrix2D(1.0f / tw, 0, -100.0f / tw, 0, 1.0f / th, -100.0f / th);
    r_->FillStyleBitmap(&f);
    Quad(100, 100, 130, 120);
    ExpectRgb(0, 255, 0, GXHost::EfbPixel(105, 105), "target green");
    ExpectRgb(32, 64, 96, GXHost::EfbPixel(125, 105), "target clear");
    tex->Release();
    display->Release();
}

}  // namespace
