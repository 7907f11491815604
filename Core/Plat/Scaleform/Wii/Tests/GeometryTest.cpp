// Fill programmes and geometry over the recorded GX calls: the stages each fill sets up, the premultiplication
// stage, the colour-transform registers, the split of large triangle lists, strips and bitmap batches, and the
// vertex colour words, and a colour fill's set-up sent once for fills of one colour in a row.
#include <cstring>
#include <functional>

#include "Core/Plat/Scaleform/Wii/Tests/RendererFixture.h"

namespace {

// Draws small shapes through the renderer `r_` of the RendererTest fixture and checks the GX calls
// and state that GXHost recorded for them. A test calls Begin, sets a fill or line style, clears
// the recording and draws; it then reads either the recorded primitives, which carry the combiner,
// vertices and blend of their own draw, or GetState, the state as it stands now. Clearing just
// before the draw keeps set-up work and earlier primitives out of the result. The last two tests
// compare draws with each other, since the renderer remembers the colour fill it last sent and may
// leave out its set-up.
const SInt16 kTri[6] = {0, 0, 100, 0, 0, 100};
const UInt16 kIdx[3] = {0, 1, 2};

class GeometryTest : public RendererTest {
protected:
    // The fill style has to be set before this is called, since only geometry is supplied here.
    // `vertices` must hold three vertices laid out as `format` says; the default pair is three XY
    // positions of 16 bits each.
    void DrawTriangle(GRenderer::VertexFormat format = GRenderer::Vertex_XY16i, const void* vertices = kTri) {
        r_->SetVertexData(vertices, 3, format);
        r_->SetIndexData(kIdx, 3, GRenderer::Index_16);
        r_->DrawIndexedTriList(0, 0, 3, 0, 1);
    }
    // Gives the stage set-up recorded with the newest primitive, not the state at the time of the
    // call. With nothing drawn it fails the test and returns a default combiner, so that back() is
    // not called on an empty vector; ASSERT cannot be used here because it needs a function that
    // returns void.
    GXHost::Combiner LastCombiner() {
        const std::vector<GXHost::Primitive> p = GXHost::Primitives();
        EXPECT_FALSE(p.empty());
        return p.empty() ? GXHost::Combiner() : p.back().combiner;
    }
};

TEST_F(GeometryTest, FillProgrammeTable) {
    GTextureWiiImpl* colour = MakeTexture(GImageBase::Image_ARGB_8888, 8, 8);
    GTextureWiiImpl* alpha = MakeTexture(GImageBase::Image_A_8, 8, 8);
    GRenderer::FillTexture fc, fa;
    fc.pTexture = colour;
    fa.pTexture = alpha;
    GRenderer::Cxform half;
    // Row 3 is alpha and column 0 its multiplier. Halving it is enough to make the transform
    // differ from the identity, which the "cx" rows need.
    half.M_[3][0] = 0.5f;
    struct Case {
        const char* name;
        int kind;  // 0 colour, 1 bitmap, 2 gouraud
        GRenderer::GouraudFillType type;
        const GRenderer::FillTexture* t0;
        const GRenderer::FillTexture* t1;
        bool identity;
        GRenderer::VertexFormat vf;
        // The counts the fill must leave in the combiner: TEV stages, texture coordinate
        // generators and colour channels.
        int stages, texGens, chans;
    };
    // Rows that differ in one thing show what that thing costs. A second vertex colour (C32
    // against CF32) adds a stage and a channel to a gouraud colour fill, and a transform other
    // than the identity adds one stage to a textured one: 1 to 2 for one texture, 3 to 4 for one
    // texture with colour.
    const Case cases[] = {
        {"solid", 0, GRenderer::GFill_Color, nullptr, nullptr, true, GRenderer::Vertex_XY16i, 1, 0, 1},
        {"bitmap", 1, GRenderer::GFill_Color, &fc, nullptr, true, GRenderer::Vertex_XY16i, 1, 1, 1},
        {"gouraud colour C32", 2, GRenderer::GFill_Color, nullptr, nullptr, true, GRenderer::Vertex_XY16iC32, 1, 0, 1},
        {"gouraud colour CF32", 2, GRenderer::GFill_Color, nullptr, nullptr, true, GRenderer::Vertex_XY16iCF32, 2, 0, 2},
        {"1 texture", 2, GRenderer::GFill_1Texture, &fc, nullptr, true, GRenderer::Vertex_XY16iCF32, 1, 1, 1},
        {"1 texture cx", 2, GRenderer::GFill_1Texture, &fc, nullptr, false, GRenderer::Vertex_XY16iCF32, 2, 1, 1},
        {"1 texture colour", 2, GRenderer::GFill_1TextureColor, &fc, nullptr, true, GRenderer::Vertex_XY16iCF32, 3, 1, 2},
        {"1 texture colour cx", 2, GRenderer::GFill_1TextureColor, &fc, nullptr, false, GRenderer::Vertex_XY16iCF32, 4, 1, 2},
        {"2 textures", 2, GRenderer::GFill_2Texture, &fc, &fa, true, GRenderer::Vertex_XY16iCF32, 2, 2, 2},
        {"2 textures cx", 2, GRenderer::GFill_2TextureColor, &fc, &fa, false, GRenderer::Vertex_XY16iCF32, 3, 2, 2},
    };
    for (const Case& c : cases) {
        Begin();
        r_->SetCxform(c.identity ? GRenderer::Cxform() : half);
        if (c.kind == 0) r_->FillStyleColor(GColor(255, 0, 0, 255));
        if (c.kind == 1) r_->FillStyleBitmap(c.t0);
        if (c.kind == 2) r_->FillStyleGouraud(c.type, c.t0, c.t1, nullptr);
        // Sized for the widest format of the table: XY16iCF32 takes six SInt16 a vertex (x, y, two
        // words of colour), so three vertices fill all 18, at (0,0), (100,0) and (0,100). The
        // narrower formats read a shorter part of the same array and get other positions, which
        // does not matter as the checks look at the stage set-up alone.
        SInt16 v[18] = {0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 100};
        // If the fill drew nothing, the list stays empty and LastCombiner reports it, where
        // otherwise a primitive from the case before could be mistaken for this one.
        GXHost::ClearRecording();
        DrawTriangle(c.vf, v);
        const GXHost::Combiner cb = LastCombiner();
        EXPECT_EQ(c.stages, cb.numTevStages) << c.name;
        EXPECT_EQ(c.texGens, cb.numTexGens) << c.name;
        EXPECT_EQ(c.chans, cb.numChans) << c.name;
    }
    colour->Release();
    alpha->Release();
}

// A translucent colour fill needs one stage when blending can apply its alpha, and a second one
// where the colour has to be multiplied by alpha beforehand: for multiply, for subtract, and for
// normal blending into a viewport with View_AlphaComposite.
TEST_F(GeometryTest, PremultiplicationStageFollowsTheBlendMode) {
    struct Case {
        GRenderer::BlendType mode;
        UInt flags;
        int stages;
    };
    const Case cases[] = {{GRenderer::Blend_Normal, 0, 1},
                          {GRenderer::Blend_Add, 0, 1},
                          {GRenderer::Blend_Multiply, 0, 2},
                          {GRenderer::Blend_Subtract, 0, 2},
                          {GRenderer::Blend_Normal, GViewport::View_AlphaComposite, 2}};
    for (const Case& c : cases) {
        Begin(GColor(), c.flags);
        r_->PushBlendMode(c.mode);
        r_->FillStyleColor(GColor(0, 255, 0, 128));
        GXHost::ClearRecording();
        DrawTriangle();
        const GXHost::Combiner cb = LastCombiner();
        EXPECT_EQ(c.stages, cb.numTevStages) << c.mode;
        if (c.stages == 2) {
            // A TEV stage mixes its inputs a and b by c and adds d. With the previous colour as b
            // and the previous alpha as c, it gives colour times alpha, so full green at alpha 128
            // comes out at about half; a and d are not checked here.
            EXPECT_EQ(GX_CC_CPREV, cb.stage[1].colorIn[1]);
            EXPECT_EQ(GX_CC_APREV, cb.stage[1].colorIn[2]);
        }
    }
}

TEST_F(GeometryTest, ColourTransformRegisters) {
    GTextureWiiImpl* tex = MakeTexture(GImageBase::Image_ARGB_8888, 8, 8);
    GRenderer::FillTexture f;
    f.pTexture = tex;
    struct Case {
        Float mul, add;
        // The multiplier ends in register 1, scaled by 255 and truncated; the addend ends in
        // register 0, truncated. So 0.5 gives 127.5 and then 127, 2.0 gives 510 and is held at
        // 255, and 10.5 gives 10. An addend of -20 stays negative, because TEV colour registers
        // are signed.
        int reg1, reg0;
    };
    // 0.5 gives 127; a negative alpha multiplier behaves as 0; above 1 the register holds 255 (it would wrap).
    const Case cases[] = {{0.5f, 0.0f, 127, 0}, {-1.0f, 0.0f, 0, 0}, {2.0f, 10.5f, 255, 10}, {1.0f, -20.0f, 255, -20}};
    for (const Case& c : cases) {
        Begin();
        GRenderer::Cxform cx;
        cx.M_[3][0] = c.mul;
        cx.M_[3][1] = c.add;
        r_->SetCxform(cx);
        r_->FillStyleBitmap(&f);
        DrawTriangle();
        // The registers are read from the current state after the draw, so they must still hold
        // this fill's values then. Only alpha is looked at, the one channel whose row of the
        // transform was changed.
        const GXHost::Combiner cb = GXHost::GetState().combiner;
        EXPECT_EQ(c.reg1, cb.reg[GX_TEVREG1].a) << c.mul;
        EXPECT_EQ(c.reg0, cb.reg[GX_TEVREG0].a) << c.mul;
    }
    tex->Release();
}

// No triangle is drawn here: the style that FillStyleGouraud stores is read straight after each
// call, so the test sees which texture went into which slot before any stage is set up.
TEST_F(GeometryTest, GouraudWithTheThirdTextureAloneAndNoStaleSecondTexture) {
    GTextureWiiImpl* a = MakeTexture(GImageBase::Image_ARGB_8888, 8, 8);
    GTextureWiiImpl* b = MakeTexture(GImageBase::Image_ARGB_8888, 8, 8);
    GRenderer::FillTexture fa, fb;
    fa.pTexture = a;
    fb.pTexture = b;
    Begin();
    r_->FillStyleGouraud(GRenderer::GFill_2Texture, &fa, &fb, nullptr);
    EXPECT_EQ(b, r_->GetStyle(0).Fill2.pTexture);
    // A later call without a second texture does not keep the first call's.
    r_->FillStyleGouraud(GRenderer::GFill_2Texture, &fa, nullptr, nullptr);
    EXPECT_EQ(nullptr, r_->GetStyle(0).Fill2.pTexture);
    // Only the third: no texture is taken from anywhere.
    r_->FillStyleGouraud(GRenderer::GFill_3Texture, nullptr, nullptr, &fa);
    EXPECT_EQ(nullptr, r_->GetStyle(0).Fill.pTexture);
    // The style remains a gouraud one although neither of its two texture slots is filled, so the
    // caller's choice of fill is not turned into another mode.
    EXPECT_EQ(GRendererWiiImpl::FM_Gouraud, r_->GetStyle(0).Mode);
    a->Release();
    b->Release();
}

// A GX primitive declares its vertex count in 16 bits, at most 65535, so a long triangle list has
// to be sent in parts. At 15000 triangles, a part has 45000 vertices; 40000 triangles make two
// full parts and one of 10000 triangles, or 30000 vertices.
TEST_F(GeometryTest, LargeListsAreSplitAtFifteenThousandTriangles) {
    Begin();
    std::vector<SInt16> v = {0, 0, 10, 0, 0, 10};
    // The 30 extra indices are skipped by the start index given to the draw below. That draw reads
    // indices 30 to 120029, exactly to the end of the array.
    std::vector<UInt16> idx(3 * 40000 + 30, 0);
    // The indices repeat 0, 1, 2, so three vertices serve the whole list. As 30 is a multiple of
    // 3, the draw still starts at the first corner of a triangle.
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = UInt16(i % 3);
    r_->SetVertexData(v.data(), 3, GRenderer::Vertex_XY16i);
    r_->SetIndexData(idx.data(), int(idx.size()), GRenderer::Index_16);
    r_->FillStyleColor(GColor(1, 2, 3, 255));
    GXHost::ClearRecording();
    // Passing true resets the counters, so the statistics read after the draw cover that draw
    // alone; no result is wanted, hence the null.
    r_->GetRenderStats(nullptr, true);
    r_->DrawIndexedTriList(0, 0, 3, 30, 40000);
    const std::vector<GXHost::Primitive> p = GXHost::Primitives();
    ASSERT_EQ(3u, p.size());
    EXPECT_EQ(45000, p[0].declaredCount);
    EXPECT_EQ(45000, p[1].declaredCount);
    EXPECT_EQ(30000, p[2].declaredCount);
    GRenderer::Stats stats;
    r_->GetRenderStats(&stats);
    // The statistics count the triangles over all parts, and the primitives as they were sent,
    // after the split.
    EXPECT_EQ(40000u, stats.Triangles);
    EXPECT_EQ(3u, stats.Primitives);
    // Float vertices and 32-bit indices draw nothing.
    GXHost::ClearRecording();
    r_->SetVertexData(v.data(), 3, GRenderer::Vertex_XY32f);
    r_->DrawIndexedTriList(0, 0, 3, 0, 1);
    // The accepted vertex format is put back, so that the second draw can be refused for its
    // 32-bit indices alone.
    r_->SetVertexData(v.data(), 3, GRenderer::Vertex_XY16i);
    r_->SetIndexData(idx.data(), 3, GRenderer::Index_32);
    r_->DrawIndexedTriList(0, 0, 3, 0, 1);
    EXPECT_TRUE(GXHost::Primitives().empty());
}

TEST_F(GeometryTest, LongStripsAndBitmapBatchesFitOnePrimitiveEach) {
    Begin();
    // One strip holds up to 65535 vertices, which is 65534 segments. Ten segments more force a
    // second strip of 11 vertices, because the vertex where the two meet is sent twice.
    const int segments = 65534 + 10;
    std::vector<SInt16> v(2 * (segments + 1));
    // The remainders keep the coordinates small enough for SInt16 and make neighbours differ.
    // Vertex 65534, where the strips meet, has x = 134 and the next one 135, so a second strip
    // that started one vertex late would show in the comparison below.
    for (int i = 0; i <= segments; ++i) v[2 * i] = SInt16(i % 600), v[2 * i + 1] = SInt16(i % 400);
    r_->SetVertexData(v.data(), segments + 1, GRenderer::Vertex_XY16i);
    r_->LineStyleColor(GColor(255, 255, 255, 255));
    GXHost::ClearRecording();
    r_->DrawLineStrip(0, segments);
    std::vector<GXHost::Primitive> p = GXHost::Primitives();
    ASSERT_EQ(2u, p.size());
    EXPECT_EQ(65535, p[0].declaredCount);
    EXPECT_EQ(11, p[1].declaredCount);
    // The vertices really sent must match the count declared at the start of the primitive,
    // because the GPU takes that many whatever follows.
    ASSERT_EQ(65535u, p[0].vertices.size());
    // The second strip starts where the first ended.
    EXPECT_EQ(p[0].vertices.back().pos[0], p[1].vertices.front().pos[0]);

    GTextureWiiImpl* tex = MakeTexture(GImageBase::Image_ARGB_8888, 8, 8);
    // A quad has four vertices, so 16383 quads give 65532 and still fit the 16-bit count, where
    // 16384 would need 65536. The default descriptors will do, as only counts are checked.
    std::vector<GRenderer::BitmapDesc> quads(16383 + 5);
    GXHost::ClearRecording();
    r_->GetRenderStats(nullptr, true);
    r_->DrawBitmaps(quads.data(), int(quads.size()), 0, int(quads.size()), tex, GMatrix2D());
    p = GXHost::Primitives();
    ASSERT_EQ(2u, p.size());
    EXPECT_EQ(4 * 16383, p[0].declaredCount);
    EXPECT_EQ(4 * 5, p[1].declaredCount);
    GRenderer::Stats stats;
    r_->GetRenderStats(&stats);
    // Each quad counts as two triangles: 16388 quads give 32776 over both primitives.
    EXPECT_EQ(2u * quads.size(), stats.Triangles);
    tex->Release();
}

TEST_F(GeometryTest, VertexColourWordsAndWhatEachFormatSends) {
    Begin();
    // Top byte 128, bits 16-23 all ones: blue at alpha 128.
    struct V {
        SInt16 x, y;
        // `c` is the vertex colour and `f` the factor colour; with the position they make the 12
        // bytes of an XY16iCF32 vertex.
        UInt32 c, f;
    };
    // The lowest byte of a word is red and the highest alpha. 0x11223344 has four different bytes,
    // so a wrong byte order, or the two words swapped, would be seen.
    const V v[3] = {{0, 0, 0x80FF0000u, 0x11223344u}, {100, 0, 0x80FF0000u, 0x11223344u}, {0, 100, 0x80FF0000u, 0x11223344u}};
    r_->FillStyleGouraud(GRenderer::GFill_Color, nullptr, nullptr, nullptr);
    GXHost::ClearRecording();
    DrawTriangle(GRenderer::Vertex_XY16iCF32, v);
    std::vector<GXHost::Primitive> p = GXHost::Primitives();
    ASSERT_EQ(1u, p.size());
    // The vertex format tells which attributes are sent: this one carries both colours, while the
    // textured fill below uses another with a single colour.
    EXPECT_EQ(GX_VTXFMT3, p[0].format);
    const GXHost::Vertex& first = p[0].vertices[0];
    EXPECT_EQ(0, first.colour[0]);
    EXPECT_EQ(0, first.colour[1]);
    EXPECT_EQ(255, first.colour[2]);
    EXPECT_EQ(128, first.colour[3]);
    EXPECT_TRUE(first.hasColour1);
    EXPECT_EQ(0x44, first.colour1[0]);
    EXPECT_EQ(0x11, first.colour1[3]);

    // Edge anti-aliasing of one texture sends only the factor colour.
    GTextureWiiImpl* tex = MakeTexture(GImageBase::Image_ARGB_8888, 8, 8);
    GRenderer::FillTexture f;
    f.pTexture = tex;
    r_->FillStyleGouraud(GRenderer::GFill_1Texture, &f, nullptr, nullptr);
    GXHost::ClearRecording();
    DrawTriangle(GRenderer::Vertex_XY16iCF32, v);
    p = GXHost::Primitives();
    ASSERT_EQ(1u, p.size());
    EXPECT_EQ(GX_VTXFMT2, p[0].format);
    // 0x44 is the red byte of the factor word; the red byte of the colour word is 0. The factor
    // has therefore moved into the first colour slot, and the second is not sent.
    EXPECT_EQ(0x44, p[0].vertices[0].colour[0]);
    EXPECT_FALSE(p[0].vertices[0].hasColour1);

    // Bitmaps: colour textures send no vertex colour, glyphs (alpha textures) the bitmap's colour.
    GTextureWiiImpl* glyphs = MakeTexture(GImageBase::Image_A_8, 8, 8);
    GRenderer::BitmapDesc d;
    d.Coords = GRectF(0, 0, 10, 10);
    d.TextureCoords = GRectF(0, 0, 1, 1);
    d.Color = GColor(1, 2, 3, 4);
    GXHost::ClearRecording();
    r_->DrawBitmaps(&d, 1, 0, 1, tex, GMatrix2D());
    r_->DrawBitmaps(&d, 1, 0, 1, glyphs, GMatrix2D());
    p = GXHost::Primitives();
    ASSERT_EQ(2u, p.size());
    EXPECT_FALSE(p[0].vertices[0].hasColour);
    EXPECT_TRUE(p[1].vertices[0].hasColour);
    // Vertex 2 lies on the quad's right edge, where u is 1. Its blue 3 and alpha 4 come from the
    // descriptor's colour (1, 2, 3, 4), and show that the colour is sent beyond the first vertex
    // too.
    EXPECT_EQ(3, p[1].vertices[2].colour[2]);
    EXPECT_EQ(4, p[1].vertices[2].colour[3]);
    EXPECT_EQ(1.0f, p[1].vertices[2].tex[0]);
    tex->Release();
    glyphs->Release();
}

// Shapes are placed at depth -10 x (level + 1), read from the z translation of position matrix 0:
// -10 with no mask and -20 at level 1. The level outlasts EndSubmitMask, so shapes drawn after it
// land at the depth of the mask and can pass its equality test.
TEST_F(GeometryTest, ShapeDepthEncodesTheMaskLevel) {
    Begin();
    r_->FillStyleColor(GColor(1, 2, 3, 255));
    DrawTriangle();
    EXPECT_EQ(-10.0f, GXHost::GetState().posMtx[0][2][3]);
    r_->BeginSubmitMask(GRenderer::Mask_Clear);
    r_->EndSubmitMask();
    DrawTriangle();
    EXPECT_EQ(-20.0f, GXHost::GetState().posMtx[0][2][3]);
}


// What a plain colour fill sets up, as recorded with a primitive: its channel, its stages (those it uses) and the
// blend.
struct ColourFillState {
    // Copies what it needs out of the primitive, so the state can be kept while the recording is
    // cleared and drawn into again.
    explicit ColourFillState(const GXHost::Primitive& p)
        : chans(p.combiner.numChans),
          stages(p.combiner.numTevStages),
          texGens(p.combiner.numTexGens),
          mat{p.matColour.r, p.matColour.g, p.matColour.b, p.matColour.a},
          matSrc(p.matSrc),
          blend(p.blend),
          blendSrc(p.blendSrc),
          blendDst(p.blendDst) {
        // Settings of stages beyond the number in use have no effect on the picture and may be
        // left over from another fill, so they are not taken in. Two is enough room, as a plain
        // colour fill uses one stage, or two with premultiplication.
        for (int s = 0; s < 2 && s < stages; ++s) {
            const GXHost::TevStage& t = p.combiner.stage[s];
            for (int i = 0; i < 4; ++i) {
                // Entries 0 to 3 hold the colour inputs and 4 to 7 the alpha inputs; the four
                // after them hold the texture coordinate, map, channel and clamp.
                in[s][i] = int(t.colorIn[i]);
                in[s][4 + i] = int(t.alphaIn[i]);
            }
            in[s][8] = int(t.coord);
            in[s][9] = int(t.map);
            in[s][10] = int(t.channel);
            in[s][11] = int(t.colorClamp);
        }
    }
    bool operator==(const ColourFillState& o) const {
        return chans == o.chans && stages == o.stages && texGens == o.texGens &&
               std::memcmp(mat, o.mat, sizeof mat) == 0 && matSrc == o.matSrc && blend == o.blend &&
               blendSrc == o.blendSrc && blendDst == o.blendDst && std::memcmp(in, o.in, sizeof in) == 0;
    }
    int chans, stages, texGens;
    uint8_t mat[4];
    int matSrc, blend, blendSrc, blendDst;
    // The zeros matter: entries of an unused stage are not written, and operator== compares the
    // whole array.
    int in[2][12] = {};
};

// A colour fill drawn again in the colour of the one before sends none of its set-up; one in another colour sends
// its own.
TEST_F(GeometryTest, AColourFillOfTheLastColourSendsItsSetUpOnce) {
    Begin();
    r_->FillStyleColor(GColor(255, 0, 0, 255));
    DrawTriangle();
    // Drops the calls of the first draw, which had to send the set-up, so the zero counts below
    // concern the repeated draw alone.
    GXHost::ClearRecording();
    DrawTriangle();
    EXPECT_EQ(0, Count("GXSetTevOrder"));
    EXPECT_EQ(0, Count("GXSetChanMatColor"));
    EXPECT_EQ(0, Count("GXSetBlendMode"));
    ASSERT_EQ(1u, GXHost::Primitives().size());
    // The recorder attaches the state in force to a primitive, so the red sent before the clear
    // still shows here although no call repeated it.
    EXPECT_EQ(255, GXHost::Primitives().back().matColour.r);
    r_->FillStyleColor(GColor(0, 255, 0, 255));
    DrawTriangle();
    // The recording has not been cleared since the repeated red draw, so this 1 is the sum of none
    // for red and one for green.
    EXPECT_EQ(1, Count("GXSetChanMatColor"));
    EXPECT_EQ(255, GXHost::Primitives().back().matColour.g);
    EXPECT_EQ(0, GXHost::Primitives().back().matColour.r);
    r_->EndDisplay();
}

// Whatever sets GX state between two fills of one colour, the second draws with the set-up the first had: bitmaps,
// text, other fills, masks, blend modes, lines, filters, a new display after the game's own GX calls, and the
// game's own calls inside a display that say so.
TEST_F(GeometryTest, AColourFillAfterOtherStateDrawsWithItsOwnSetUp) {
    GTextureWiiImpl* tex = MakeTexture(GImageBase::Image_ARGB_8888, 8, 8);
    GTextureWiiImpl* glyphs = MakeTexture(GImageBase::Image_A_8, 8, 8);
    GRenderer::FillTexture fill;
    fill.pTexture = tex;
    const GColor red(255, 0, 0, 255);
    // Four SInt16 make a vertex here: x, y and a colour word of zero.
    const SInt16 coloured[6 * 2] = {0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0};
    GRenderer::BitmapDesc quad;
    quad.Coords = GRectF(0, 0, 8, 8);
    quad.TextureCoords = GRectF(0, 0, 1, 1);
    quad.Color = GColor(255, 255, 255, 255);
    const Float identityMatrix[20] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    const SInt16 line[4] = {0, 0, 50, 50};
    struct Case {
        const char* name;
        // Runs between the two red fills. The lambdas refer to the locals above, so they must be
        // run before the test returns.
        std::function<void()> between;
    };
    const Case cases[] = {
        {"bitmap quads", [&] { r_->DrawBitmaps(&quad, 1, 0, 1, tex, GMatrix2D()); }},
        {"glyph quads", [&] { r_->DrawBitmaps(&quad, 1, 0, 1, glyphs, GMatrix2D()); }},
        {"bitmap fill",
         [&] {
             r_->FillStyleBitmap(&fill);
             DrawTriangle();
         }},
        {"gouraud fill",
         [&] {
             r_->FillStyleGouraud(GRenderer::GFill_Color, nullptr, nullptr, nullptr);
             DrawTriangle(GRenderer::Vertex_XY16iC32, coloured);
         }},
        {"mask of the same colour",
         [&] {
             // The mask is filled in the very same red, so remembering the colour alone would not
             // be enough to tell that other state was set in between.
             r_->BeginSubmitMask(GRenderer::Mask_Clear);
             r_->FillStyleColor(red);
             DrawTriangle();
             r_->EndSubmitMask();
             r_->DisableMask();
         }},
        {"multiply",
         [&] {
             // The red style stays as it is, but multiply draws it with two stages and another
             // blend. Both have to be back to the normal ones after the pop.
             r_->PushBlendMode(GRenderer::Blend_Multiply);
             DrawTriangle();
             r_->PopBlendMode();
         }},
        {"line of another colour",
         [&] {
             r_->LineStyleColor(GColor(0, 0, 255, 255));
             r_->SetVertexData(line, 2, GRenderer::Vertex_XY16i);
             r_->DrawLineStrip(0, 1);
             r_->LineStyleDisable();
         }},
        {"colour matrix filter",
         [&] { r_->DrawColorMatrixRect(tex, GRectF(0, 0, 8, 8), GRectF(0, 0, 8, 8), identityMatrix); }},
        {"the game's calls between displays",
         [&] {
             // Nothing tells the renderer about these calls, so starting the new display must
             // itself make it forget the fill it last sent.
             r_->EndDisplay();
             GXSetNumTevStages(2);
             GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
             GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
             Begin();
         }},
        {"the game's calls in a display",
         [&] {
             // The renderer cannot see GX calls made directly within a display. ForgetSentFill has
             // to follow them, or the next red fill would count as already sent and be drawn with
             // two stages and the material colour (1, 2, 3, 4).
             GXSetNumTevStages(2);
             GXSetChanMatColor(GX_COLOR0A0, GXColor{1, 2, 3, 4});
             GRendererWiiImpl::ForgetSentFill();
         }},
    };
    for (const Case& c : cases) {
        Begin();
        r_->FillStyleColor(red);
        GXHost::ClearRecording();
        DrawTriangle();
        ASSERT_FALSE(GXHost::Primitives().empty()) << c.name;
        // Taken before the step in between runs, as the reference for the second draw.
        const ColourFillState first(GXHost::Primitives().back());
        c.between();
        // A step may leave another transform or fill style behind, so both are set again; what is
        // tested is the GX state, not the renderer's style.
        r_->SetCxform(GRenderer::Cxform());
        r_->FillStyleColor(red);
        GXHost::ClearRecording();
        DrawTriangle();
        ASSERT_FALSE(GXHost::Primitives().empty()) << c.name;
        EXPECT_TRUE(first == ColourFillState(GXHost::Primitives().back())) << c.name;
        r_->EndDisplay();
    }
    tex->Release();
    glyphs->Release();
}

}  // namespace
