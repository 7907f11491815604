/*
 * Checks bitmaps, the 2D and 3D renderers, the emergency text and the fatal screen by what reaches
 * the graphics processor. GXHost records the GX calls as primitives and, while rasterising is on,
 * also draws them into a frame buffer, so a test can look at vertices, at pixels or at both.
 * Bitmap tests instead go through Lock, a change and Unlock, then read the tiled texture bytes
 * directly. Tests that count primitives clear the recording first and flush or end the renderer
 * before looking, since the 3D renderer holds vertices back in batches. The fatal screen tests use
 * no fixture: each lets a child process die and checks its message or the picture it left.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/VI.h"
#include "Core/Plat/Display/Wii/Tests/FakeScheduler.h"
#include "Core/Plat/Display/Wii/WiiDevice.h"
#include "Core/Plat/Display/Wii/WiiEmergencyExceptionHandler.h"
#include "Core/Plat/Display/Wii/WiiRomFont.h"
#include "Core/Plat/Graphics/Wii/WiiBitmap.h"
#include "Core/Plat/Graphics/Wii/WiiGraphics.h"
#include "Core/Plat/Graphics/Wii/WiiRenderer2D.h"
#include "Core/Plat/Graphics/Wii/WiiRenderer3D.h"
#include "Core/Plat/Memory/Wii/WiiMemory.h"

using namespace QZCore::Graphics;
using QZCore::Math::Point2;
using QZCore::Math::Rectangle;
using QZCore::Math::Vector3;

namespace {

// The embedded frame buffer keeps no alpha while the display has alpha updates off: compare colours.
uint32_t Rgb(int x, int y) { return GXHost::EfbPixel(x, y) >> 8; }

// Gives each test a fresh device and graphics object on reset hosts, with rasterising on. The
// graphics object is built from the device, so it is made after it and torn down before it.
class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both hosts start over before the device and the graphics object make their first calls,
        // so nothing from the test before shows up in what this one reads.
        GXHost::Reset();
        VIHost::Reset();
        device.reset(new QZCore::Display::WiiDevice(QZCore::Display::WiiDisplayConfig(), scheduler));
        graphics.reset(new WiiGraphics(*device, nullptr, scheduler));
        GXHost::SetRasterize(true);
    }
    void TearDown() override {
        GXHost::SetRasterize(false);
        graphics.reset();
        device.reset();
    }
    // The caller owns the bitmap, and the tests wrap it in a unique_ptr at once. An unsupported
    // format gives null, which the cast passes through.
    WiiBitmap* Make(int w, int h, PixelFormat f) {
        return static_cast<WiiBitmap*>(graphics->CreateBitmap(w, h, f, MEMORYLOCATION_DEFAULT));
    }
    // Declared before the device and the graphics object, which are built with it, so that it is
    // destroyed after them.
    ClockFakeScheduler scheduler;
    std::unique_ptr<QZCore::Display::WiiDevice> device;
    std::unique_ptr<WiiGraphics> graphics;
};

// Buffers are larger than the picture, with both sides rounded up to multiples of 8. For RGBA, 10
// x 10 becomes 16 x 16, so 16 * 16 * 4 = 1024 bytes and a pitch of 16 * 4 = 64. For L8, 100 x 50
// becomes 104 x 56, which is 5824 bytes at one byte a texel.
TEST_F(GraphicsTest, BitmapGeometryAndUnsupportedFormats) {
    std::unique_ptr<WiiBitmap> rgba(Make(10, 10, PIXELFORMAT_R8G8B8A8));
    EXPECT_EQ(rgba->GetBufferSize(), 1024u);
    EXPECT_EQ(rgba->GetLockData().pitch, 64u);
    std::unique_ptr<WiiBitmap> l8(Make(100, 50, PIXELFORMAT_L8));
    EXPECT_EQ(l8->GetBufferWidth(), 104u);
    EXPECT_EQ(l8->GetBufferHeight(), 56u);
    EXPECT_EQ(l8->GetBufferSize(), 5824u);
    EXPECT_EQ(l8->TexObj()->format, static_cast<uint32_t>(GX_TF_C8));
    EXPECT_EQ(rgba->TexObj()->format, static_cast<uint32_t>(GX_TF_RGBA8));
    EXPECT_EQ(rgba->TexObj()->image, rgba->TextureBuffer());
    // A format without a texture counterpart yields null instead of a bitmap, so callers have to
    // check the result.
    for (PixelFormat f : {PIXELFORMAT_HALF4, PIXELFORMAT_UNKNOWN, PIXELFORMAT_DEPTH16, PIXELFORMAT_R8G8})
        EXPECT_EQ(graphics->CreateBitmap(8, 8, f, MEMORYLOCATION_DEFAULT), nullptr);
}

TEST_F(GraphicsTest, GraphicsMemoryComesFromTheGraphicsPolicyAndTheFifoFromTheFirstMemory) {
    using QZCore::Memory::Policy;
    using QZCore::Memory::WiiMemory;
    // Textures, frame buffers and the ROM font: the second memory first, 32-byte aligned.
    std::unique_ptr<WiiBitmap> rgba(Make(10, 10, PIXELFORMAT_R8G8B8A8));
    EXPECT_EQ(Policy::FindOwner(rgba->TextureBuffer()), WiiMemory::GetMEM2Heap());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(rgba->TextureBuffer()) % 32, 0u);
    // Both frame buffers are looked up, as each has an address of its own.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Policy::FindOwner(device->GetFrameBuffer()->GetFrameBuffer(i)), WiiMemory::GetMEM2Heap());
    // The command FIFO is the exception: it has to lie in the first memory, with the same 32-byte
    // alignment.
    EXPECT_EQ(Policy::FindOwner(GXGetCPUFifo()->base), WiiMemory::GetMEM1Heap());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GXGetCPUFifo()->base) % 32, 0u);
}

TEST_F(GraphicsTest, TilingRoundTripsEveryFormatByteForByte) {
    // The fixed seed makes every run use the same bytes, so a failure can be repeated.
    std::mt19937 rng(7);
    for (PixelFormat f : {PIXELFORMAT_R8G8B8A8, PIXELFORMAT_R8G8B8X8, PIXELFORMAT_L8}) {
        // The sizes cover pictures smaller than a tile, exact multiples of one and ones that run a
        // pixel or more into the next tile.
        for (int w : {1, 5, 8, 13}) {
            for (int h : {1, 4, 9}) {
                SCOPED_TRACE(testing::Message() << f << " " << w << "x" << h);
                std::unique_ptr<WiiBitmap> b(Make(w, h, f));
                const u32 staging = b->GetStagingSize();
                std::vector<u8> in(staging), out(staging, 0), tex(b->GetBufferSize(), 0);
                // Padding is filled with random bytes too. It is left out of the comparison below,
                // because only picture bytes must survive the trip.
                for (auto& v : in) v = static_cast<u8>(rng());
                WiiBitmap::SwizzleTexture(tex.data(), in.data(), w, h, b->GetBufferWidth(), b->GetBufferHeight(), f);
                WiiBitmap::UnswizzleTexture(out.data(), tex.data(), w, h, b->GetBufferWidth(), b->GetBufferHeight(), f);
                // Compare the bytes that hold the picture.
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        // This format is staged without padding, three bytes a pixel and w * 3 a
                        // row: at width 5, pixel (2, 1) starts at 1 * 15 + 2 * 3 = 21. The other
                        // two formats step by the pitch, which can be longer than the visible row.
                        if (f == PIXELFORMAT_R8G8B8X8) {
                            for (int k = 0; k < 3; ++k)
                                ASSERT_EQ(out[y * w * 3 + x * 3 + k], in[y * w * 3 + x * 3 + k]);
                        } else {
                            const u32 bpp = f == PIXELFORMAT_L8 ? 1 : 4, pitch = b->GetLockData().pitch;
                            for (u32 k = 0; k < bpp; ++k)
                                ASSERT_EQ(out[y * pitch + x * bpp + k], in[y * pitch + x * bpp + k]);
                        }
                    }
                }
            }
        }
    }
}

// An RGBA8 tile is 4 x 4 texels in 64 bytes: 32 bytes of alpha and red pairs, then 32 bytes of
// green and blue pairs. Pixel (5, 6) therefore has its four channels in two places 32 bytes apart.
TEST_F(GraphicsTest, RgbaPixelLandsInItsTile) {
    std::unique_ptr<WiiBitmap> b(Make(10, 10, PIXELFORMAT_R8G8B8A8));
    ASSERT_TRUE(b->Lock(LockMode_WriteNew));
    b->SetPixel(5, 6, Colour(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(b->GetPixel(5, 6), Colour(0x11, 0x22, 0x33, 0x44));
    b->Unlock();
    // Tile (1, 1) of the 3-tile-wide row, pixel (1, 2) inside it.
    const u8* tile = static_cast<const u8*>(b->TextureBuffer()) + (1 * 3 + 1) * 64;
    // Row 2, column 1 of the tile is texel 9, so alpha and red are at bytes 18 and 19, green and
    // blue at 50 and 51.
    const int i = 2 * 4 + 1;
    EXPECT_EQ(tile[i * 2], 0x44);
    EXPECT_EQ(tile[i * 2 + 1], 0x11);
    EXPECT_EQ(tile[32 + i * 2], 0x22);
    EXPECT_EQ(tile[32 + i * 2 + 1], 0x33);
    // The packed value has alpha in its top byte, followed by red, green and blue, and converting
    // back must give the same colour.
    EXPECT_EQ(graphics->ColourToRGBA(Colour(0x11, 0x22, 0x33, 0x44)), 0x44112233u);
    EXPECT_EQ(graphics->ColourFromRGBA(0x44112233u), Colour(0x11, 0x22, 0x33, 0x44));
}

// The camera picture's bitmap: 4-byte pixels laid out as the RGBA bitmap's, drawn opaque whatever their
// fourth byte holds.
TEST_F(GraphicsTest, CameraBitmapTakesFourBytePixelsAndIsOpaque) {
    std::unique_ptr<WiiBitmap> b(Make(640, 480, PIXELFORMAT_R8G8B8X8_CAMERA));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetFormat(), PIXELFORMAT_R8G8B8X8_CAMERA);
    EXPECT_EQ(b->GetLockData().pitch, 640u * 4);
    EXPECT_EQ(b->TexObj()->format, static_cast<uint32_t>(GX_TF_RGBA8));
    std::vector<u8> frame(640 * 480 * 4);
    for (size_t i = 0; i < frame.size(); i += 4) {
        // A value other than 0xFF, so that copying this byte through as alpha would show in the
        // check of the first tile byte.
        frame[i] = 0x07;  // not an alpha
        frame[i + 1] = 0x10;
        frame[i + 2] = 0x20;
        frame[i + 3] = 0x30;
    }
    // The 1, 2, 3 are the byte places of red, green and blue within each 4-byte pixel, matching
    // how the frame was filled above.
    BufferDef def = {640, 480, 640 * 4, 4, 1, 2, 3, 0, 0};
    ASSERT_TRUE(b->Lock(LockMode_WriteNew));
    EXPECT_TRUE(b->FromBuffer(frame.data(), def));
    b->Unlock();
    const u8* tile = static_cast<const u8*>(b->TextureBuffer());
    // The first texel's alpha comes out as 0xFF instead of the frame's 0x07, while its colours
    // arrive unchanged.
    EXPECT_EQ(tile[0], 0xFF);
    EXPECT_EQ(tile[1], 0x10);
    EXPECT_EQ(tile[32], 0x20);
    EXPECT_EQ(tile[33], 0x30);
}

TEST_F(GraphicsTest, LockModesAndBoundsKeepTheTextureSafe) {
    std::unique_ptr<WiiBitmap> b(Make(100, 50, PIXELFORMAT_L8));
    ASSERT_TRUE(b->Lock(LockMode_WriteNew));
    b->SetPixel(3, 2, Colour(128, 128, 128, 255));
    // Column 100 still lies inside the 104-wide buffer, but bounds follow the picture's 100
    // columns.
    b->SetPixel(100, 0, Colour::White);  // outside: ignored
    EXPECT_EQ(b->GetPixel(-1, 0), Colour::Empty);
    b->Unlock();
    // An L8 tile is 8 texels wide with one byte each, so pixel (3, 2) of the first tile is byte 2
    // * 8 + 3 = 19.
    EXPECT_EQ(static_cast<const u8*>(b->TextureBuffer())[2 * 8 + 3], 128);
    // Locks that read see what the texture holds; a read-only lock changes nothing.
    ASSERT_TRUE(b->Lock(LockMode_ReadOnly));
    EXPECT_EQ(b->GetPixel(3, 2), Colour(128, 128, 128, 255));
    // This write must not reach the texture when a read-only lock is released, so the byte is
    // still 128 below.
    b->SetPixel(3, 2, Colour(9, 9, 9, 255));
    b->Unlock();
    EXPECT_EQ(static_cast<const u8*>(b->TextureBuffer())[2 * 8 + 3], 128);
    // A read-write lock starts from the texture's present contents. Without that, Unlock would
    // write back a picture that had lost the 128 set earlier.
    ASSERT_TRUE(b->Lock(LockMode_ReadWrite));
    b->SetPixel(4, 2, Colour(7, 7, 7, 255));
    b->Unlock();
    EXPECT_EQ(static_cast<const u8*>(b->TextureBuffer())[2 * 8 + 3], 128);
    EXPECT_EQ(static_cast<const u8*>(b->TextureBuffer())[2 * 8 + 4], 7);
    // Sizes from outside are checked against the bitmap.
    ASSERT_TRUE(b->Lock(LockMode_WriteNew));
    // The source has room for all 57 rows, so the refusal comes from the bitmap's limit of 56
    // buffer rows and not from a short source. The limit is the padded height, which is why 56
    // rows pass although the picture shows 50.
    std::vector<u8> big(104 * 57, 1);
    BufferDef def = {100, 57, 104, 1, -1, -1, -1, -1, 0};
    EXPECT_FALSE(b->FromBuffer(big.data(), def));
    def.height = 56;
    EXPECT_TRUE(b->FromBuffer(big.data(), def));
    // The rectangle reaches far past the picture and has to be cut at its edges; (99, 49) is the
    // last pixel that must still be filled.
    b->Clear(Rectangle<u32>(90, 40, 1000, 1000), Colour(200, 200, 200, 255));
    EXPECT_EQ(b->GetPixel(99, 49), Colour(200, 200, 200, 255));
    b->Unlock();
    EXPECT_FALSE(b->FromBuffer(big.data(), def));  // not locked
}

// A new write starts from nothing, whatever the memory it is staged in held before (here the staging
// memory of the write before it, handed back and taken again).
TEST_F(GraphicsTest, ANewWriteStartsFromZero) {
    for (PixelFormat format : {PIXELFORMAT_L8, PIXELFORMAT_R8G8B8A8}) {
        std::unique_ptr<WiiBitmap> b(Make(64, 32, format));
        // The first round may get untouched memory; the later ones follow a write that left
        // non-zero bytes behind.
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(b->Lock(LockMode_WriteNew));
            const BitmapLockData& data = b->GetLockData();
            size_t nonZero = 0;
            // Counts over the full pitch, so padding at the row ends must be zero as well as the
            // picture.
            for (u32 i = 0; i < data.pitch * data.height; ++i) nonZero += data.scan0[i] != 0;
            EXPECT_EQ(nonZero, 0u) << format << " round " << round;
            // Leaves the staging memory dirty for the next round, without which the zero check
            // there would prove little.
            b->Clear(Colour(200, 100, 50, 255));
            b->Unlock();
        }
    }
}

TEST_F(GraphicsTest, GreyBitmapDrawsAsOpaqueGrey) {
    std::unique_ptr<WiiBitmap> b(Make(100, 50, PIXELFORMAT_L8));
    ASSERT_TRUE(b->Lock(LockMode_WriteNew));
    b->Clear(Colour(128, 128, 128, 255));
    b->Unlock();
    WiiRenderer2D r(640, 456);
    r.Begin();
    r.SetBitmap(b.get(), 0);
    r.DrawBitmap(Point2<s32>(10, 10));
    r.End();
    // Drawn at (10, 10), the 100 x 50 picture covers columns 10 to 109 and rows 10 to 59. So (109,
    // 59) is its last pixel, and column 110 is still black.
    EXPECT_EQ(Rgb(20, 20), 0x808080u);
    EXPECT_EQ(Rgb(109, 59), 0x808080u);
    EXPECT_EQ(Rgb(110, 20), 0x000000u);
    // The test sets neither colour nor style, so these are the renderer's defaults.
    EXPECT_EQ(r.GetColour(), Colour::White);
    EXPECT_EQ(r.GetStyle(), WiiRenderer2D::STYLE_SOLID);
}

TEST_F(GraphicsTest, Renderer2DLinesAndRectanglesCoverTheirPixels) {
    WiiRenderer2D r(640, 456);
    r.Begin();
    r.SetAlphaBlend(WiiRenderer2D::BLEND_NONE);
    GXHost::ClearRecording();
    r.DrawLine(Point2<s32>(0, 0), Point2<s32>(3, 0));
    auto prims = GXHost::Primitives();
    ASSERT_EQ(prims.size(), 1u);
    ASSERT_EQ(prims[0].vertices.size(), 2u);
    // The line starts at the centre of pixel 0 and ends at 4.0, the far edge of pixel 3, so that
    // both end pixels are covered.
    EXPECT_FLOAT_EQ(prims[0].vertices[0].pos[0], 0.5f);
    EXPECT_FLOAT_EQ(prims[0].vertices[0].pos[1], 0.5f);
    EXPECT_FLOAT_EQ(prims[0].vertices[1].pos[0], 4.0f);
    EXPECT_FLOAT_EQ(prims[0].vertices[1].pos[1], 0.5f);

    const struct {
        WiiRenderer2D::RenderStyle style;
        int inked;
    } cases[] = {{WiiRenderer2D::STYLE_WIREFRAME, 12}, {WiiRenderer2D::STYLE_SOLID, 15}};
    for (const auto& c : cases) {
        GXHost::Reset();
        GXHost::SetRasterize(true);
        r.Begin();
        r.SetAlphaBlend(WiiRenderer2D::BLEND_NONE);
        r.SetColour(Colour::Red);
        r.SetStyle(c.style);
        r.DrawRectangle(Rectangle<u32>(10, 20, 5, 3));
        int inked = 0;
        // The scanned area leaves a margin of at least five pixels on each side, so ink that
        // strays outside the rectangle is caught and not just miscounted.
        for (int y = 15; y < 30; ++y)
            for (int x = 5; x < 20; ++x) {
                const bool red = Rgb(x, y) == 0xFF0000u;
                if (red) {
                    ++inked;
                    EXPECT_TRUE(x >= 10 && x <= 14 && y >= 20 && y <= 22) << x << "," << y;
                }
            }
        EXPECT_EQ(inked, c.inked);
    }
    // A strip needs two points.
    GXHost::ClearRecording();
    const Point2<s32> one[1] = {Point2<s32>(1, 1)};
    r.SetStyle(WiiRenderer2D::STYLE_WIREFRAME);
    // A single point makes no line, even when the strip is asked to close, so nothing may be sent.
    r.DrawLineStrip(one, 1, true);
    EXPECT_TRUE(GXHost::Primitives().empty());
}

TEST_F(GraphicsTest, TextureCoordsIgnoreUnknownRotations) {
    std::unique_ptr<WiiBitmap> b(Make(8, 8, PIXELFORMAT_R8G8B8A8));
    WiiRenderer2D r(640, 456);
    r.Begin();
    r.SetBitmap(b.get(), 0);
    r.SetTextureCoords(Point2<float>(0.0f, 0.0f), Point2<float>(1.0f, 1.0f), 90);
    // 45 is no supported turn, so the whole call is dropped and the coordinates of the 90-degree
    // call stay in force. Had it been taken, the corner checked below would have come from the
    // 0.25 to 0.5 range.
    r.SetTextureCoords(Point2<float>(0.25f, 0.25f), Point2<float>(0.5f, 0.5f), 45);
    GXHost::ClearRecording();
    r.DrawRectangle(Rectangle<u32>(0, 0, 8, 8));
    const auto prims = GXHost::Primitives();
    ASSERT_EQ(prims.size(), 1u);
    // Corner 0 of a 90-degree turn is (x0, y1), plus the half-texel adjustment.
    EXPECT_FLOAT_EQ(prims[0].vertices[0].tex[0], 0.0f + 0.5f / 8);
    EXPECT_FLOAT_EQ(prims[0].vertices[0].tex[1], 1.0f + 0.5f / 8);
}

// One renderer serves all the steps below, so each one flushes or clears what the step before left
// behind. Batches hold at most 1000 vertices.
TEST_F(GraphicsTest, Renderer3DBatches) {
    WiiRenderer3D r(640, 456);
    r.Begin();
    QZCore::Math::ProjectionMatrix ortho;
    r.SetProjection(ortho);
    // 997 vertices: a solid triangle still fits; 998: it flushes first.
    const Vector3<float> p(0, 0, 0);
    for (int n : {997, 998}) {
        GXHost::ClearRecording();
        // Flushing after the clear records the triangle that the round before left pending. The
        // second round therefore counts that triangle and its own points, 2 primitives, while the
        // first starts with nothing pending and counts 1.
        r.Flush();
        // One point fewer than n, as DrawPoint below adds the last one.
        std::vector<Vector3<float>> pts(n - 1, p);
        r.SetStyle(WiiRenderer3D::STYLE_SOLID);
        r.DrawPointList(pts.data(), static_cast<u32>(pts.size()));
        r.DrawPoint(p);
        r.DrawTriangle(p, p, p);
        // Points and triangles cannot share a primitive, so the points have gone out and only the
        // triangle's 3 vertices wait.
        EXPECT_EQ(r.GetVertexCount(), n == 997 ? 3u : 3u);
        EXPECT_EQ(GXHost::Primitives().size(), n == 997 ? 1u : 2u) << n;
    }
    r.Flush();
    GXHost::ClearRecording();
    // Projections: orthographic when row 3, column 3 is 1.
    ortho.mtx[3][3] = 0.0f;
    r.SetProjection(ortho);
    // The projection can only be seen on a recorded primitive, so a point is drawn and flushed
    // after each change.
    r.DrawPoint(p);
    r.Flush();
    EXPECT_EQ(GXHost::Primitives().back().projectionType, GX_PERSPECTIVE);

    // The model-view reaches the processor as its position matrix, translation in the fourth column.
    QZCore::Math::Matrix modelView;
    modelView.SetRotationDeg(Vector3<float>(0, 0, 1), 90);
    modelView.SetTranslationComponent(7, 8, 9);
    r.SetModelView(modelView);
    r.DrawPoint(p);
    r.Flush();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(GXHost::Primitives().back().posMtx[row][col], modelView.mtx[row][col]) << row << col;
    // Keeps the turned and shifted model-view out of the batches that follow.
    r.SetModelView(QZCore::Math::Matrix());

    // Two strips without a flush join; a long strip stays continuous across batches.
    GXHost::ClearRecording();
    std::vector<Vector3<float>> strip(1500);
    for (size_t i = 0; i < strip.size(); ++i) strip[i] = Vector3<float>(static_cast<float>(i), 0, 0);
    // Four points from two strips end up in one primitive of 4 vertices: without a flush between
    // them, the second strip simply continues the first.
    r.DrawLineStrip(strip.data(), 2, false);
    r.DrawLineStrip(strip.data() + 2, 2, false);
    r.Flush();
    ASSERT_EQ(GXHost::Primitives().size(), 1u);
    EXPECT_EQ(GXHost::Primitives()[0].vertices.size(), 4u);
    GXHost::ClearRecording();
    r.DrawLineStrip(strip.data(), static_cast<u32>(strip.size()), false);
    r.Flush();
    const auto prims = GXHost::Primitives();
    ASSERT_EQ(prims.size(), 2u);
    // The first batch fills up at 1000 points. The second repeats point 999 so that the line has
    // no gap, then takes the other 500, which makes 501 and a total of 1501.
    EXPECT_EQ(prims[0].vertices.size(), 1000u);
    EXPECT_EQ(prims[1].vertices.front().pos[0], prims[0].vertices.back().pos[0]);
    EXPECT_EQ(prims[0].vertices.size() + prims[1].vertices.size(), 1501u);

    // Long triangle lists go out whole triangles at a time, each vertex with its own colour.
    GXHost::ClearRecording();
    std::vector<WiiRenderer3D::Vertex> tris(3 * 400);
    for (size_t i = 0; i < tris.size(); ++i) {
        tris[i].xyz = p;
        tris[i].uv = QZCore::Math::Vector2<float>(0, 0);
        // Despite the field's name, red is in the top byte: odd vertices are red and even ones
        // green, as the channel checks below show.
        tris[i].argb = i % 2 ? 0xFF0000FFu : 0x00FF00FFu;
    }
    // A current colour unlike either vertex colour, so the checks would fail if it replaced them.
    r.SetColour(Colour::Blue);
    r.DrawTriangleList(tris.data(), 400);
    r.End();
    const auto batches = GXHost::Primitives();
    ASSERT_EQ(batches.size(), 2u);
    // A batch takes 333 whole triangles, 999 vertices, because 1000 does not divide by 3. The
    // other 67 triangles make 201.
    EXPECT_EQ(batches[0].vertices.size(), 999u);
    EXPECT_EQ(batches[1].vertices.size(), 201u);
    EXPECT_EQ(batches[0].matSrc, GX_SRC_VTX);
    EXPECT_EQ(batches[0].vertices[1].colour[0], 0xFF);
    EXPECT_EQ(batches[0].vertices[0].colour[1], 0xFF);
}

// A colour change does not flush the batch: points and wireframe lines keep the colour each vertex was
// added with, as solid triangles do.
TEST_F(GraphicsTest, Renderer3DPointsAndLinesKeepTheColourOfEachVertex) {
    WiiRenderer3D r(640, 456);
    r.Begin();
    GXHost::ClearRecording();
    const Vector3<float> a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    r.SetColour(Colour::Red);
    r.DrawPoint(a);
    r.SetColour(Colour::Green);
    r.DrawPoint(b);
    r.SetStyle(WiiRenderer3D::STYLE_WIREFRAME);
    r.SetColour(Colour::Blue);
    r.DrawTriangle(a, b, c);
    r.SetColour(Colour::White);
    r.DrawTriangle(a, b, c);
    r.End();
    const auto prims = GXHost::Primitives();
    // Only the change from points to lines starts a new primitive; the three colour changes after
    // the first do not.
    ASSERT_EQ(prims.size(), 2u);
    auto rgb = [](const GXHost::Vertex& v) {
        EXPECT_TRUE(v.hasColour);
        return (u32(v.colour[0]) << 16) | (u32(v.colour[1]) << 8) | v.colour[2];
    };
    EXPECT_EQ(prims[0].type, GX_POINTS);
    EXPECT_EQ(prims[0].matSrc, GX_SRC_VTX);
    ASSERT_EQ(prims[0].vertices.size(), 2u);
    EXPECT_EQ(rgb(prims[0].vertices[0]), 0xFF0000u);
    EXPECT_EQ(rgb(prims[0].vertices[1]), 0x00FF00u);
    EXPECT_EQ(prims[1].type, GX_LINESTRIP);
    EXPECT_EQ(prims[1].matSrc, GX_SRC_VTX);
    // Each wireframe triangle is a closed outline of four vertices, a, b, c and a again, so
    // vertices 0 to 3 are blue and 4 to 7 white.
    ASSERT_EQ(prims[1].vertices.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(rgb(prims[1].vertices[i]), i < 4 ? 0x0000FFu : 0xFFFFFFu) << i;
}

TEST_F(GraphicsTest, EmergencyScreenDrawsItsMessageWrapped) {
    QZCore::Display::WiiEmergencyExceptionHandler handler(640, 456);
    // The text exercises wrapping, a line break, a two-byte UTF-8 character (0xE9) and, at the
    // very end, a lead byte with nothing after it.
    handler.SetMessage(
        "Disc error. Please wait while the game tries again to read the disc in the console, and do not "
        "turn the power off.\nthen \xC3\xA9 \xC3");
    GXHost::ClearRecording();
    handler.Render();
    const auto prims = GXHost::Primitives();
    ASSERT_GT(prims.size(), 10u);
    // Background quad, then one quad per glyph.
    EXPECT_EQ(prims[0].matColour.r, 0);
    EXPECT_EQ(Rgb(5, 5), 0x000000u);
    int lines = 1;
    float lastY = prims[1].vertices[0].pos[1];
    bool sawE9 = false;
    for (size_t i = 1; i < prims.size(); ++i) {
        const auto& v = prims[i].vertices;
        // Text starts at x = 50 and may be 640 - 100 = 540 wide; the extra 8 allows for one
        // glyph's width.
        EXPECT_LE(v[1].pos[0], 50 + 540 + 8);  // wrapped inside width - 100
        if (v[0].pos[1] != lastY) {
            ++lines;
            lastY = v[0].pos[1];
        }
        // The glyph of 0xE9 sits at index 0xE9 - 0x20 of the 16-column sheet.
        if (v[0].tex[0] == ((0xE9 - 0x20) % 16) * 8 && v[0].tex[1] == ((0xE9 - 0x20) / 16) * 12) sawE9 = true;
    }
    // The sentence wraps once, giving two lines, and the line break starts the third.
    EXPECT_EQ(lines, 3);
    EXPECT_TRUE(sawE9);
    // White ink was drawn somewhere on the first line.
    bool white = false;
    for (int y = 185; y < 205 && !white; ++y)
        for (int x = 50; x < 120 && !white; ++x) white = Rgb(x, y) == 0xFFFFFFu;
    EXPECT_TRUE(white);
}

// Text ends at its terminator, also after a lead byte whose continuation never comes: nothing behind the
// terminator is drawn or measured for wrapping (the bytes behind it here are the buffer's own, so this
// holds without a sanitizer watching the end of the text).
TEST_F(GraphicsTest, RomFontTextEndsAtItsTerminator) {
    QZCore::Display::WiiRomFont font;
    const char text[] = "ab \xC3\0XYZ";
    // Both a zero width and a real limit are tried, because measuring words for wrapping reads the
    // text ahead of drawing and must stop at the same place.
    for (u32 maxWidth : {0u, 600u}) {
        GXHost::ClearRecording();
        font.Puts(0, 20, 0, text, maxWidth);
        // One quad each for a, b, the space and the lone lead byte; reading on behind the
        // terminator would add more for XYZ.
        EXPECT_EQ(GXHost::Primitives().size(), 4u) << "wrapping at " << maxWidth;
    }
}

}  // namespace

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Core/CrossPlat/Debug/Assert.h"

namespace {

TEST(FatalScreenTest, FailedAssertionEndsOnTheFatalScreenWithItsPicture) {
    // The process id keeps test runs going on at the same time from sharing a file.
    const std::string path = "/tmp/tavimo-fatal-" + std::to_string(getpid()) + ".png";
    // A picture left by an earlier run must not pass for this one's.
    std::remove(path.c_str());
    // The statement runs in a child process, so neither the environment change nor the abort
    // touches the test itself; the file is what the child leaves behind to look at.
    EXPECT_DEATH(
        {
            setenv("TAVIMO_FRAME_PNG", path.c_str(), 1);
            QZ_FATAL("Cannot open file %s", "intro.xml");
        },
        "Cannot open file intro.xml");
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {};
    EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
    std::fclose(f);
    // A PNG file carries the letters PNG in bytes 1 to 3 of its 8-byte signature.
    EXPECT_EQ(sig[1], 'P');
    EXPECT_EQ(sig[2], 'N');
    EXPECT_EQ(sig[3], 'G');
    std::remove(path.c_str());
}

// A picture asked for that cannot be written (its path is a folder) is said, beside the fatal message.
TEST(FatalScreenTest, APictureThatCannotBeWrittenIsSaid) {
    const std::string folder = ::testing::TempDir() + "tavimo-fatal-folder-" + std::to_string(getpid());
    // A folder at the picture's path makes opening it as a file for writing fail.
    mkdir(folder.c_str(), 0755);
    EXPECT_DEATH(
        {
            setenv("TAVIMO_FRAME_PNG", folder.c_str(), 1);
            QZ_FATAL("Cannot open file %s", "intro.xml");
        },
        "frame picture: " + folder + " could not be written");
    // The folder is still empty, as no picture could be put in its place, so rmdir can remove it.
    rmdir(folder.c_str());
}

}  // namespace
