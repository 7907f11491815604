#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ConsoleSdk/GX.h"
#include "ConsoleSdk/GXHost.h"
#include "tools/pngprobe/PngProbe.h"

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

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/Tests/TexturedQuads.h"

namespace {

TEST(GXTest, TextureCopiesTakeTheSoftwarePictureIntoRgba8TilesAndClearIt) {
    GXHost::Reset();
    GXHost::SetRasterize(true);
    Mtx44 projection;
    C_MTXOrtho(projection, 0, 528, 0, 640, 0, 1);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    GXSetAlphaUpdate(GX_TRUE);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{10, 20, 30, 40});
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition2f32(0, 0);
    GXPosition2f32(6, 0);
    GXPosition2f32(6, 5);
    GXPosition2f32(0, 5);
    GXEnd();
    std::vector<uint8_t> texture(8 * 8 * 4, 0xEE);
    GXSetTexCopySrc(0, 0, 8, 8);
    GXSetTexCopyDst(8, 8, GX_TF_RGBA8, GX_FALSE);
    GXSetCopyClear(GXColor{1, 2, 3, 4}, 0xFFFFFF);
    GXCopyTex(texture.data(), GX_TRUE);
    // Texel (5, 4): tile 1 of the first row, index 4 * 0 + 1 within it; texel (6, 0) lies outside the quad.
    const uint8_t* tile = texture.data() + 64;
    EXPECT_EQ(40, tile[2 * 1]);           // A
    EXPECT_EQ(10, tile[2 * 1 + 1]);       // R
    EXPECT_EQ(20, tile[32 + 2 * 1]);      // G
    EXPECT_EQ(30, tile[32 + 2 * 1 + 1]);  // B
    EXPECT_EQ(0, tile[32 + 2 * 2 + 1]);   // (6, 0): the black frame buffer
    EXPECT_EQ(0x01020304u, GXHost::EfbPixel(3, 3));
    EXPECT_NE(0x01020304u, GXHost::EfbPixel(9, 3));
    ASSERT_EQ(1u, GXHost::TexCopies().size());
    EXPECT_EQ(8, GXHost::TexCopies()[0].dstWidth);
    // Without software drawing the texture keeps its texels.
    GXHost::SetRasterize(false);
    std::vector<uint8_t> untouched(64, 0xEE);
    GXCopyTex(untouched.data(), GX_FALSE);
    EXPECT_EQ(std::vector<uint8_t>(64, 0xEE), untouched);
    GXHost::SetRecording(false);
}

TEST(GXTest, TheStageModelFollowsTheStageFormula) {
    GXHost::Reset();
    GXSetNumTevStages(2);
    // Stage 0: d + (1 - c) a + c b with a = C1, b = TEXC, c = RASA, d = C0, scaled by 2, not clamped.
    GXSetTevColorS10(GX_TEVREG0, GXColorS10{-100, 0, 300, 0});
    GXSetTevColor(GX_TEVREG1, GXColor{200, 0, 0, 0});
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_C1, GX_CC_TEXC, GX_CC_RASA, GX_CC_C0);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_FALSE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    GXSetTevKColor(GX_KCOLOR2, GXColor{0, 0, 0, 77});
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K2_A);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP2, GX_COLOR0A0_RAS);
    // Stage 1: subtract half of the previous colour from 255 and clamp.
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_HALF, GX_CC_ONE);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0_RAS);
    GXColor texel[GX_MAX_TEXMAP] = {};
    texel[GX_TEXMAP2] = GXColor{100, 50, 0, 0};
    const GXColor out = GXHost::CombineStages(GXHost::GetState().combiner, texel, GXColor{0, 0, 0, 128});
    // Red: (-100 + (128 x 200 + 128 x 100 + 128) / 256) x 2 = 100, then 255 - (100 x 128 + 128) / 256 = 205.
    // Green: (0 + 25) x 2 = 50 -> 230. Blue: 300 x 2 = 600 stays (10 bits, not clamped), but a, b and c are
    // 8-bit inputs: 600's low byte 88 -> 255 - 44 = 211.
    EXPECT_EQ(205, out.r);
    EXPECT_EQ(230, out.g);
    EXPECT_EQ(211, out.b);
    EXPECT_EQ(77, out.a);
    GXHost::SetRecording(false);
}

// Sends a quad while another thread reads the processor's write position halfway through it; returns what
// that thread read.
uint64_t WritePositionReadDuringAQuad() {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition2s16(0, 0);
    GXPosition2s16(8, 0);
    std::promise<void> started;
    std::future<uint64_t> seen = std::async(std::launch::async, [&started] {
        started.set_value();
        return GXHost::WritePosition();
    });
    started.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    GXPosition2s16(8, 8);
    GXPosition2s16(0, 8);
    GXEnd();
    return seen.get();
}

// Another thread (the retrace thread, a test reading pixels) sees a primitive whole: the write position it
// reads while one is being sent is the one after its GXEnd, and its vertices are never torn apart.
TEST(GXTest, OtherThreadsWaitForAPrimitiveInProgress) {
    GXHost::Reset();
    const uint64_t seen = WritePositionReadDuringAQuad();
    EXPECT_EQ(GXHost::WritePosition(), seen);
    const std::vector<GXHost::Primitive> prims = GXHost::Primitives();
    ASSERT_EQ(1u, prims.size());
    EXPECT_EQ(4u, prims[0].vertices.size());

    // Two threads sending primitives at once: each primitive keeps its own vertices.
    GXHost::Reset();
    auto draw = [](int16_t x) {
        for (int i = 0; i < 200; ++i) {
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
            for (int k = 0; k < 3; ++k) GXPosition2s16(x, int16_t(k));
            GXEnd();
        }
    };
    std::thread other(draw, 7);
    draw(3);
    other.join();
    size_t count = 0;
    for (const GXHost::Primitive& p : GXHost::Primitives()) {
        ASSERT_EQ(3u, p.vertices.size());
        for (const GXHost::Vertex& v : p.vertices) EXPECT_EQ(p.vertices[0].pos[0], v.pos[0]);
        ++count;
    }
    EXPECT_EQ(400u, count);
    GXHost::SetRecording(false);
}

}  // namespace

#include <atomic>
#include <string>

namespace {

// The thread that draws gets the processor's lock cheaply (it keeps a bias between its calls), but never keeps
// another thread waiting beyond its call in progress: not while it is idle or blocked between frames, not
// while it ends. Recording is off here, as in a plain run (a recording turns the bias off).
void DrawAFrameOfStateCalls(GXBlendMode mode) {
    for (int i = 0; i < 40; ++i) GXSetNumChans(uint8_t(i & 1));
    GXSetBlendMode(mode, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
}

TEST(GXTest, TheDrawingThreadHandsTheProcessorOverWhileIdleBlockedOrEnded) {
    GXHost::Reset();
    GXHost::SetRecording(false);
    std::promise<void> idle, readerDone, ownerTurn;
    std::future<void> readerDoneFuture = readerDone.get_future();
    std::future<void> ownerTurnFuture = ownerTurn.get_future();
    GXBlendMode ownerSaw = GX_BM_NONE;
    std::future_status readerWait = std::future_status::timeout;
    std::thread owner([&] {
        DrawAFrameOfStateCalls(GX_BM_SUBTRACT);
        idle.set_value();
        // Blocked between frames: the reader must get the processor meanwhile.
        readerWait = readerDoneFuture.wait_for(std::chrono::seconds(5));
        if (readerWait != std::future_status::ready) GXHost::SetRecording(true);  // lets go the slow way
        ownerTurnFuture.wait();
        // The owner's next calls take it back and see what the reader left.
        ownerSaw = GXHost::GetState().blend;
        DrawAFrameOfStateCalls(GX_BM_SUBTRACT);
    });
    idle.get_future().wait();
    EXPECT_EQ(GX_BM_SUBTRACT, GXHost::GetState().blend);
    GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
    readerDone.set_value();
    ownerTurn.set_value();
    // The owner ends with the bias: other threads still get the processor.
    owner.join();
    EXPECT_EQ(std::future_status::ready, readerWait);
    EXPECT_EQ(GX_BM_LOGIC, ownerSaw);
    EXPECT_EQ(GX_BM_SUBTRACT, GXHost::GetState().blend);

    // A primitive in progress keeps the bias's hold: another thread sees the write position after its GXEnd.
    GXHost::SetRecording(false);
    DrawAFrameOfStateCalls(GX_BM_NONE);
    const uint64_t seen = WritePositionReadDuringAQuad();
    EXPECT_EQ(GXHost::WritePosition(), seen);
}

// Two threads taking turns at the processor, one setting the blend mode's three parts as a whole, the other
// reading them: every read sees one call's parts together.
TEST(GXTest, StateSetByTheBiasIsSeenWholeByOtherThreads) {
    GXHost::Reset();
    GXHost::SetRecording(false);
    std::atomic<bool> stop{false};
    std::thread writer([&stop] {
        for (int i = 0; !stop.load(); ++i) {
            if (i & 1)
                GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_SRCALPHA, GX_LO_CLEAR);
            else
                GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_DSTALPHA, GX_BL_DSTALPHA, GX_LO_CLEAR);
        }
    });
    int torn = 0;
    for (int i = 0; i < 300; ++i) {
        const GXHost::State st = GXHost::GetState();
        if (st.blendSrc != st.blendDst || (st.blend == GX_BM_BLEND) != (st.blendSrc == GX_BL_SRCALPHA)) ++torn;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    stop = true;
    writer.join();
    EXPECT_EQ(0, torn);
}

// A recording keeps every call, also those of a thread that had the bias when the recording began.
TEST(GXTest, ARecordingKeepsTheCallsOfTheThreadThatHadTheBias) {
    GXHost::Reset();
    GXHost::SetRecording(false);
    DrawAFrameOfStateCalls(GX_BM_NONE);
    GXHost::Reset();
    GXSetNumChans(2);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    EXPECT_EQ((std::vector<std::string>{"GXSetNumChans", "GXSetBlendMode"}), GXHost::Calls());
    GXHost::SetRecording(false);
    DrawAFrameOfStateCalls(GX_BM_NONE);
    GXHost::SetRecording(true);
    const int before = GXHost::CountCalls("GXSetNumChans");
    GXSetNumChans(1);
    EXPECT_EQ(before + 1, GXHost::CountCalls("GXSetNumChans"));
    GXHost::SetRecording(false);
}

}  // namespace

namespace {

// A frame's worth of calls of every kind: state calls (quick in a plain run and not), a primitive, a texture
// copy and a token.
void DrawAFrameOfEveryKind() {
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetViewport(0, 0, 640, 480, 0, 1);
    const Mtx44 identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    GXSetProjection(identity, GX_ORTHOGRAPHIC);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int k = 0; k < 4; ++k) {
        GXPosition3s16(int16_t(k), 0, 0);
        GXTexCoord2f32(0.5f, 0.5f);
        GXColor4u8(1, 2, 3, 4);
    }
    GXEnd();
    GXSetTexCopySrc(0, 0, 8, 8);
    GXCopyTex(nullptr, GX_FALSE);
    GXSetDrawSync(3);
    GXFlush();
}

// A plain run keeps no state but counts every byte: the write position moves as in a run that records, the
// drawing thread's own reads see all of its bytes, and a thread that ends hands over what it tallied.
TEST(GXTest, APlainRunCountsEveryByteAsARecordingDoes) {
    GXHost::Reset();
    DrawAFrameOfEveryKind();
    const uint64_t recorded = GXHost::WritePosition();
    ASSERT_GT(recorded, 0u);

    GXHost::SetPlain();
    const uint64_t start = GXHost::WritePosition();
    DrawAFrameOfEveryKind();
    EXPECT_EQ(recorded, GXHost::WritePosition() - start);
    EXPECT_EQ(3, GXReadDrawSync());

    // Positions read by the drawing thread through the console's own calls see its tallied bytes.
    void *readPtr = nullptr, *writePtr = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), &readPtr, &writePtr);
    const uint64_t before = GXHost::WritePosition();
    for (int i = 0; i < 10; ++i) GXSetCullMode(GX_CULL_NONE);
    EXPECT_EQ(before + 10 * 8, GXHost::WritePosition());

    // A command queued after tallied bytes lies after them: a breakpoint amid those bytes holds it.
    std::vector<uint8_t> fifo(0x10000);
    GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    GXGetFifoPtrs(GXGetCPUFifo(), &readPtr, &writePtr);
    void* amid = static_cast<uint8_t*>(writePtr) + 40;
    for (int i = 0; i < 10; ++i) GXSetCullMode(GX_CULL_NONE);
    GXSetDrawSync(5);
    GXEnableBreakPt(amid);
    EXPECT_NE(5, GXReadDrawSync());
    GXDisableBreakPt();
    EXPECT_EQ(5, GXReadDrawSync());

    // A thread that draws and ends: its bytes reach the FIFO.
    const uint64_t beforeThread = GXHost::WritePosition();
    std::thread([] {
        GXSetNumChans(1);  // the thread's first call takes the processor
        for (int i = 0; i < 7; ++i) GXSetNumChans(1);
    }).join();
    EXPECT_EQ(beforeThread + 8 * 8, GXHost::WritePosition());
    GXHost::Reset();
    GXHost::SetRecording(false);
}

// The display copies a run writes pictures of: taken in any order, written rising, each once; a list that
// cannot be done is refused with the reason before the run starts.
TEST(GXTest, ThePictureCopiesAreReadInAnyOrderAndAListThatCannotBeDoneIsRefused) {
    const struct {
        const char* text;
        std::vector<uint32_t> copies;  // empty: refused
        const char* reason;
    } cases[] = {
        {"880", {880}, ""},
        {"3650,4395,6470", {3650, 4395, 6470}, ""},
        {"700,500", {500, 700}, ""},
        {"700,500,700", {500, 700}, ""},
        {"4294967295", {4294967295u}, ""},
        {"", {}, "a display copy is empty"},
        {"700,", {}, "a display copy is empty"},
        {"0,5", {}, "a display copy is \"0\", beyond 1 to 4294967295"},
        {"4294967296", {}, "a display copy is \"4294967296\", beyond 1 to 4294967295"},
        {"700;500", {}, "a display copy is \"700;500\", not "},
        {"-5", {}, "a display copy is \"-5\", not "},
        {"700, 500", {}, "a display copy is \" 500\", not "},
    };
    for (const auto& c : cases) {
        Host::HostVector<uint32_t> copies;
        std::string error;
        const bool read = GXHost::ReadPictureCopies(c.text, &copies, &error);
        EXPECT_EQ(!c.copies.empty(), read) << c.text;
        EXPECT_EQ(c.copies, std::vector<uint32_t>(copies.begin(), copies.end())) << c.text;
        EXPECT_EQ(0u, error.find(c.reason)) << c.text << ": " << error;
    }
    // The run's check: the list read, and a picture file to write it to.
    setenv("TAVIMO_FRAME_PNG_AT", "700,x", 1);
    setenv("TAVIMO_FRAME_PNG", "frame.png", 1);
    std::string error;
    EXPECT_FALSE(GXHost::CheckPictureSettings(&error));
    EXPECT_EQ("TAVIMO_FRAME_PNG_AT=700,x: a display copy is \"x\", not digits alone", error);
    setenv("TAVIMO_FRAME_PNG_AT", "700,500", 1);
    EXPECT_TRUE(GXHost::CheckPictureSettings(&error));
    unsetenv("TAVIMO_FRAME_PNG");
    EXPECT_FALSE(GXHost::CheckPictureSettings(&error));
    EXPECT_EQ("TAVIMO_FRAME_PNG_AT=700,500 without TAVIMO_FRAME_PNG: no picture would be written", error);
    unsetenv("TAVIMO_FRAME_PNG_AT");
    EXPECT_TRUE(GXHost::CheckPictureSettings(&error));
}

// Display copies asked for one after another: each copy's picture is written, though the next copy is made
// before the one before it is on screen (here two copies later), and the copies after them are drawn too.
TEST(GXTest, EachDisplayCopyAskedForIsWrittenAlsoNextToAnother) {
    const std::string base = ::testing::TempDir() + "tavimo-copies-" + std::to_string(getpid());
    setenv("TAVIMO_FRAME_PNG", (base + ".png").c_str(), 1);
    setenv("TAVIMO_FRAME_PNG_AT", "4,5,6,9", 1);
    GXHost::Reset();
    GXHost::ReadPictureSettings();
    const int width = 16, height = 8;
    GXSetDispCopySrc(0, 0, width, height);
    GXSetDispCopyDst(width, height);
    alignas(32) static uint8_t xfb[3][width * height * 2];
    // Copy n is a grey of 20 n.
    for (uint32_t n = 1; n <= 12; ++n) {
        const uint32_t grey = 20 * n;
        GXHost::FillEfb((grey << 24) | (grey << 16) | (grey << 8) | 0xFF, 0xFFFFFF);
        GXCopyDisp(xfb[n % 3], GX_FALSE);
        GXFlush();
        if (n > 2) GXHost::SetShownFrame(xfb[(n - 2) % 3], width, height);
    }
    for (uint32_t n : {4u, 5u, 6u, 9u}) {
        const std::string png = base + "-" + std::to_string(n) + ".png";
        PngProbe::Picture picture;
        if (!PngProbe::ReadPng(png, &picture)) {
            ADD_FAILURE() << "display copy " << n << ": no picture at " << png;
            continue;
        }
        const int red = int(picture.At(width / 2, height / 2) >> 16);
        EXPECT_NEAR(int(20 * n), red, 3) << "display copy " << n;
        std::remove(png.c_str());
    }
    unsetenv("TAVIMO_FRAME_PNG");
    unsetenv("TAVIMO_FRAME_PNG_AT");
    GXHost::ReadPictureSettings();
    GXHost::Reset();
    GXHost::SetRecording(false);
}

}  // namespace

namespace {

// An 8 x 12 intensity texture (like a glyph of the ROM font) black but for one white row, drawn through one
// stage as a quad `height` pixels high; returns the intensity of column 2 of each drawn row.
std::vector<int> DrawOneRowTexture(GXTexFilter filter, int row, float height) {
    GXHost::Reset();
    GXHost::SetRasterize(true);
    GXHost::FillEfb(0x000000FFu, 0xFFFFFF);
    alignas(32) static uint8_t texels[8 * 12];
    std::memset(texels, 0, sizeof(texels));
    // I8 tiles are 8 x 4: row r is bytes (r / 4) * 32 + (r % 4) * 8 onwards.
    std::memset(texels + (row / 4) * 32 + (row % 4) * 8, 255, 8);
    GXTexObj tex;
    GXInitTexObj(&tex, texels, 8, 12, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&tex, filter, filter, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&tex, GX_TEXMAP0);
    SetUpTexturedQuads();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition2f32(0, 0);
    GXTexCoord2f32(0, 0);
    GXPosition2f32(8, 0);
    GXTexCoord2f32(1, 0);
    GXPosition2f32(8, height);
    GXTexCoord2f32(1, 1);
    GXPosition2f32(0, height);
    GXTexCoord2f32(0, 1);
    GXEnd();
    std::vector<int> rows;
    for (int y = 0; y < static_cast<int>(height); ++y) rows.push_back(int(GXHost::EfbPixel(2, y) >> 24));
    GXHost::SetRecording(false);
    return rows;
}

// A glyph drawn smaller than its texels: a linear filter weighs every texel row into the pixels, the nearest
// texel drops rows; drawn texel for pixel, both filters draw the texture as it is.
TEST(GXTest, TheLinearFilterKeepsEveryRowOfATextureDrawnSmallerAndNearestDropsSome) {
    for (int row = 0; row < 12; ++row) {
        const std::vector<int> linear = DrawOneRowTexture(GX_LINEAR, row, 6.0f);
        EXPECT_GT(*std::max_element(linear.begin(), linear.end()), 60) << "row " << row << " drawn at half height";
    }
    int dropped = 0;
    for (int row = 0; row < 12; ++row) {
        const std::vector<int> nearest = DrawOneRowTexture(GX_NEAR, row, 6.0f);
        if (*std::max_element(nearest.begin(), nearest.end()) == 0) ++dropped;
    }
    EXPECT_EQ(6, dropped) << "the nearest texel of every other row";
    for (GXTexFilter filter : {GX_NEAR, GX_LINEAR}) {
        const std::vector<int> same = DrawOneRowTexture(filter, 5, 12.0f);
        for (int y = 0; y < 12; ++y) EXPECT_EQ(y == 5 ? 255 : 0, same[y]) << "filter " << filter << " row " << y;
    }
}

// A mipmapped texture drawn at half its size is read from its second level.
TEST(GXTest, AMipmappedTextureDrawnAtHalfSizeIsReadFromItsSecondLevel) {
    GXHost::Reset();
    // 8 x 8 I8 level 0 (two 8 x 4 tiles) all 40, then the 4 x 4 level 1 (one tile) all 200.
    alignas(32) static uint8_t texels[64 + 32];
    std::memset(texels, 40, 64);
    std::memset(texels + 64, 200, 32);
    GXTexObj tex;
    GXInitTexObj(&tex, texels, 8, 8, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_TRUE);
    GXInitTexObjLOD(&tex, GX_LIN_MIP_NEAR, GX_LINEAR, 0.0f, 1.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    const GXHost::TexSamplePoint half = {2.0f, 2.0f, 2.0f, 0.0f, 0.0f, 2.0f};
    const GXHost::TexSamplePoint same = {2.0f, 2.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(200u, GXHost::SampleFiltered(tex, half) >> 24);
    EXPECT_EQ(40u, GXHost::SampleFiltered(tex, same) >> 24);
}

}  // namespace
