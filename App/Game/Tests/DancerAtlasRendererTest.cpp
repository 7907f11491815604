// The dancer drawing over a player and a display that write down what they are asked.
#include <gtest/gtest.h>

#include <memory>

#include "App/Game/CustomDancerRenderer.h"
#include "App/Game/DancerAtlasRenderer.h"
#include "App/Game/PreRenderLayer.h"
#include "App/Game/Tests/DrawingFakes.h"
#include "App/Main/Globals.h"
#include "App/Music/MusicManager.h"
#include "App/Render/ActiveRenderLayers.h"
#include "App/Scoring/Tests/ScoringGlobals.h"
#include "App/VornProjects/VornProjectData.h"

namespace {

using Game::DancerAtlasRenderer;
using Game::DancerInfo;
using QZCore::Math::Rectangle;

// Arguments go in pairs: source position, source size, output position and output scale. The scale
// is a percentage for each axis, so 100 keeps the source size.
VornProjects::AtlasMappingInfo Mapping(s32 sx, s32 sy, s32 sw, s32 sh, s32 ox, s32 oy, s32 scaleX, s32 scaleY) {
    VornProjects::AtlasMappingInfo info;
    info.sourcePosition.x = sx;
    info.sourcePosition.y = sy;
    info.sourceSize.x = sw;
    info.sourceSize.y = sh;
    info.outputPosition.x = ox;
    info.outputPosition.y = oy;
    info.outputScale.x = scaleX;
    info.outputScale.y = scaleY;
    return info;
}

// Owns what the renderer borrows by pointer: the project, the player and the pre-render layer. A
// test fills the project and the player first and then calls Make, because set-up happens in the
// first tick that finds the video loaded.
class DancerAtlasRendererTest : public TestSupport::ScoringGlobals {
protected:
    DancerAtlasRendererTest() {
        App().displays = &displays;
        // The layer joins the global render layers in its constructor, so Frame reaches it through
        // them without a call of its own.
        preRender.reset(new Game::PreRenderLayer());
    }
    ~DancerAtlasRendererTest() override {
        // The renderer goes first: on its way out it takes its entry off the pre-render list, so
        // that layer must still exist.
        renderer.reset();
        preRender.reset();
    }
    TestSupport::RecordingDevice& Device() { return displays.device; }
    void Make() {
        // On a repeated call the new renderer is built before reset deletes the old one, so for a
        // moment both exist.
        renderer.reset(new DancerAtlasRenderer(Globals::ActiveRenderLayers(), nullptr, &project, &player,
                                               preRender.get()));
    }
    // One frame as the game runs it: the tick, then every render layer.
    void Frame() {
        // The tick comes first because it does the set-up; the layers that run after it can then
        // fetch and draw in the same frame. 0.04 seconds is one picture at the fake player's 25
        // per second.
        renderer->Tick(0.04f);
        Globals::ActiveRenderLayers()->Tick();
    }
    // These helpers use EXPECT, so a wrong component does not hide the ones after it. A failure is
    // reported at the line in the helper, not at the call in the test.
    static void ExpectCorner(const QZCore::Math::Vector3<float>& p, float x, float y, float z) {
        EXPECT_FLOAT_EQ(x, p.x);
        EXPECT_FLOAT_EQ(y, p.y);
        EXPECT_FLOAT_EQ(z, p.z);
    }
    static void ExpectRect(const Rectangle<float>& r, float x, float y, float w, float h) {
        EXPECT_FLOAT_EQ(x, r.x);
        EXPECT_FLOAT_EQ(y, r.y);
        EXPECT_FLOAT_EQ(w, r.width);
        EXPECT_FLOAT_EQ(h, r.height);
    }

    TestSupport::RecordingDisplays displays;
    TestSupport::FakeBitmapPlayer player;
    VornProjects::VornProjectData project;
    std::unique_ptr<Game::PreRenderLayer> preRender;
    std::unique_ptr<DancerAtlasRenderer> renderer;
};

TEST_F(DancerAtlasRendererTest, UntilTheVideoHasLoadedNothingIsRegisteredAdvancedOrDrawn) {
    Make();
    // The fake player starts out not loaded, so all three frames pass while the renderer is still
    // waiting.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FALSE(renderer->IsSetUp());
    EXPECT_FALSE(Globals::ActiveRenderLayers()->LayerExists(renderer.get()));
    EXPECT_TRUE(preRender->GetEntries().empty());
    EXPECT_EQ(0, player.advances);
    EXPECT_TRUE(Device().renderer2D.calls.empty());
    EXPECT_TRUE(player.splits.empty());
}

TEST_F(DancerAtlasRendererTest, WithoutAtlasMappingsOneDancerCoversTheScreenAndTheWholeFrame) {
    // The fake player's own level starts at 1, so reading -6 from it below shows that the renderer
    // passed the music level on.
    Globals::MusicManager()->SetLevel(-6.0f);
    player.loaded = true;
    Make();
    Frame();
    ASSERT_TRUE(renderer->IsSetUp());
    EXPECT_TRUE(player.alpha);
    EXPECT_FLOAT_EQ(-6.0f, player.level);
    Globals::MusicManager()->SetLevel(0.0f);
    ASSERT_EQ(1u, renderer->GetDancers().size());
    DancerInfo& dancer = renderer->GetDancers()[0];
    EXPECT_EQ(0u, dancer.id_);
    ExpectCorner(dancer.dstPosTL_, 0, 0, 0);
    // The quad is 640 by 480 although the fake device reports a height of 456, so the corners do
    // not follow the device's height.
    ExpectCorner(dancer.dstPosTR_, 640, 0, 0);
    ExpectCorner(dancer.dstPosBL_, 0, 480, 0);
    ExpectCorner(dancer.dstPosBR_, 640, 480, 0);
    EXPECT_TRUE(dancer.renderer_.empty());
    ASSERT_EQ(1u, player.splits.size());
    // Without a mapping the source is the player's whole picture, 640 by 352, passed on as a
    // single split rectangle.
    ExpectRect(player.splits[0], 0, 0, 640, 352);
    EXPECT_EQ(1u, renderer->GetPreRender()->GetNumberDancers());
    // One frame has run, so the set-up and the first advance of the video fall in the same frame.
    EXPECT_EQ(1, player.advances);
    EXPECT_TRUE(Globals::ActiveRenderLayers()->LayerExists(renderer.get()));
    ASSERT_EQ(1u, preRender->GetEntries().size());
}

TEST_F(DancerAtlasRendererTest, TwoMappingsGiveTwoDancersInIdentifierOrderWithARendererEach) {
    project.atlasInfos.push_back(Mapping(0, 0, 320, 352, 160, 40, 100, 100));
    project.atlasInfos.push_back(Mapping(320, 0, 320, 352, 800, 40, 50, 50));
    player.loaded = true;
    Make();
    Frame();
    std::vector<DancerInfo>& dancers = renderer->GetDancers();
    ASSERT_EQ(2u, dancers.size());
    EXPECT_EQ(0u, dancers[0].id_);
    EXPECT_EQ(1u, dancers[1].id_);
    // Scale 100 draws the source size, 50 half of it, both from the output position; depth -id.
    ExpectCorner(dancers[0].dstPosTL_, 160, 40, 0);
    // 160 + 320 = 480 and 40 + 352 = 392.
    ExpectCorner(dancers[0].dstPosBR_, 480, 392, 0);
    // At scale 50 the 320 by 352 source becomes 160 by 176, so the far corner is at 800 + 160 =
    // 960 and 40 + 176 = 216.
    ExpectCorner(dancers[1].dstPosTL_, 800, 40, -1);
    ExpectCorner(dancers[1].dstPosTR_, 960, 40, -1);
    ExpectCorner(dancers[1].dstPosBL_, 800, 216, -1);
    ExpectCorner(dancers[1].dstPosBR_, 960, 216, -1);
    for (DancerInfo& dancer : dancers) {
        ASSERT_EQ(1u, dancer.renderer_.size());
        EXPECT_NE(nullptr, dynamic_cast<Game::DefaultRenderer*>(dancer.renderer_[0]));
        // Each dancer is drawn from a bitmap of its own once the frame is split.
        EXPECT_FLOAT_EQ(0.0f, dancer.srcUVTL_.x);
        // The second dancer's source starts at 320 of 640, which would be 0.5 across the whole
        // frame; within its own bitmap it still runs from 0 to 1.
        EXPECT_FLOAT_EQ(1.0f, dancer.srcUVBR_.x);
        EXPECT_FLOAT_EQ(1.0f, dancer.srcUVBR_.y);
    }
    ASSERT_EQ(2u, player.splits.size());
    ExpectRect(player.splits[0], 0, 0, 320, 352);
    ExpectRect(player.splits[1], 320, 0, 320, 352);
    EXPECT_EQ(2u, renderer->GetPreRender()->GetNumberDancers());
    // The renderers share one camera picture holder while they live.
    EXPECT_EQ(2u, Game::ICustomDancerRenderer::gInstanceCount);
    EXPECT_NE(nullptr, Game::ICustomDancerRenderer::gCameraBitmapHolder);
    // The count and the holder are static, so they outlast any one renderer. When the last dancer
    // renderer goes, the count must be back at 0 and the pointer null, or the next set-up would
    // start from stale state.
    renderer.reset();
    EXPECT_EQ(0u, Game::ICustomDancerRenderer::gInstanceCount);
    EXPECT_EQ(nullptr, Game::ICustomDancerRenderer::gCameraBitmapHolder);
}

// The rectangles are rounded up in single precision: a pixel wider than the source at most, and never past
// the frame's edge.
TEST_F(DancerAtlasRendererTest, SplitRectanglesRoundUpButStayInsideTheFrame) {
    // Four cases: room to round up, a right edge exactly on the frame's (386 + 254 = 640), an
    // overhang at the right and bottom, and a start left of and above the frame.
    project.atlasInfos.push_back(Mapping(14, 0, 213, 352, 0, 0, 100, 100));
    project.atlasInfos.push_back(Mapping(386, 0, 254, 352, 0, 0, 100, 100));
    project.atlasInfos.push_back(Mapping(600, 300, 100, 100, 0, 0, 100, 100));
    project.atlasInfos.push_back(Mapping(-20, -10, 40, 20, 0, 0, 100, 100));
    player.loaded = true;
    Make();
    Frame();
    ASSERT_EQ(4u, player.splits.size());
    ExpectRect(player.splits[0], 14, 0, 214, 352);
    ExpectRect(player.splits[1], 386, 0, 254, 352);  // 255 wide when rounded up
    // Cut at the frame's edges: 640 - 600 = 40 and 352 - 300 = 52.
    ExpectRect(player.splits[2], 600, 300, 40, 52);
    // Only the position moves to 0; the size stays 40 by 20 and is not reduced to the 20 by 10
    // that lay inside the frame.
    ExpectRect(player.splits[3], 0, 0, 40, 20);  // a place left of the frame starts at its edge
    for (const Rectangle<float>& r : player.splits) {
        EXPECT_LE(r.x + r.width, 640.0f);
        EXPECT_LE(r.y + r.height, 352.0f);
    }
}

TEST_F(DancerAtlasRendererTest, AVideoWithoutPixelsDrawsNoDancerInsteadOfDividingByZero) {
    project.atlasInfos.push_back(Mapping(0, 0, 320, 352, 0, 0, 100, 100));
    // The loop value only selects the case and is no pixel count: 0 gives a video of 0 by 352, 1
    // gives one of 640 by 0, so each axis is zero once.
    for (u32 size : {0u, 1u}) {
        player.width = size == 0 ? 0 : 640;
        player.height = size == 0 ? 352 : 0;
        player.loaded = true;
        Make();
        Frame();
        // The second frame shows that a renderer that refused the set-up once does not go through
        // with it on a later tick.
        Frame();
        EXPECT_FALSE(renderer->IsSetUp());
        EXPECT_TRUE(player.splits.empty());
        EXPECT_TRUE(renderer->GetDancers().empty());
        EXPECT_TRUE(preRender->GetEntries().empty());
        EXPECT_TRUE(Device().renderer2D.calls.empty());
    }
}

TEST_F(DancerAtlasRendererTest, TheFirstDancersBitmapIsDrawnAsAColumnInTheMiddle) {
    std::unique_ptr<QZCore::Graphics::IBitmap> first(new TestSupport::PixelBitmap(320, 352, QZCore::Graphics::PIXELFORMAT_R8G8B8A8));
    std::unique_ptr<QZCore::Graphics::IBitmap> second(new TestSupport::PixelBitmap(320, 352, QZCore::Graphics::PIXELFORMAT_R8G8B8A8));
    project.atlasInfos.push_back(Mapping(0, 0, 320, 352, 160, 40, 100, 100));
    project.atlasInfos.push_back(Mapping(320, 0, 320, 352, 800, 40, 100, 100));
    // The fake player hands these out by split index, so the position in this list ties a bitmap
    // to its mapping.
    player.splitBitmaps = {first.get(), second.get()};
    player.loaded = true;
    Make();

    // Set up in this tick; the pre-render pass (layer 0) fetches the bitmaps before layer 5 draws.
    struct Case {
        u32 height;
        bool widescreen;
        Rectangle<u32> expected;
    };
    // On a 640 wide device the column is 640 * 3/4 = 480 wide with 80 left on either side. Without
    // widescreen the height shrinks in the same way: 456 gives 342 from y 57, and 528 gives 396
    // from y 66. Widescreen keeps the full 456 from y 0.
    const Case cases[] = {{456, false, {80, 57, 480, 342}}, {456, true, {80, 0, 480, 456}},
                          {528, false, {80, 66, 480, 396}}};
    for (const Case& c : cases) {
        Device().height = c.height;
        Device().widescreen = c.widescreen;
        // One renderer serves all three cases, so the logs are emptied to leave only this frame's
        // calls. The set-up happens in the first case; the later ones only change the device.
        Device().renderer2D.calls.clear();
        Device().renderer2D.drawn.clear();
        Frame();
        EXPECT_EQ(first.get(), renderer->GetPreRender()->GetBitmap(0));
        EXPECT_EQ(second.get(), renderer->GetPreRender()->GetBitmap(1));
        // Both dancers have a bitmap by now, yet only the first one's is bound and drawn.
        EXPECT_EQ(first.get(), Device().renderer2D.bound);
        ASSERT_EQ(1u, Device().renderer2D.drawn.size());
        const Rectangle<u32>& r = Device().renderer2D.drawn[0];
        EXPECT_EQ(c.expected.x, r.x);
        EXPECT_EQ(c.expected.y, r.y);
        EXPECT_EQ(c.expected.width, r.width);
        EXPECT_EQ(c.expected.height, r.height);
        // The whole sequence is compared, so an extra or misplaced call fails as well as a missing
        // one. The numbers are the enumerators' values: blend mode 3 is set after Begin, and mode
        // 1 only after End.
        const std::vector<std::string> expected = {"Begin", "Blend 3", "SetBitmap 0", "Filter 0 1", "DrawBitmap",
                                                   "End", "Blend 1"};
        EXPECT_EQ(expected, Device().renderer2D.calls);
    }
}

// Until the pre-render pass has fetched a bitmap the list holds none, and the column draws nothing.
TEST_F(DancerAtlasRendererTest, NoBitmapIsDrawnBeforeThePreRenderPassHasFetchedOne) {
    project.atlasInfos.push_back(Mapping(0, 0, 320, 352, 160, 40, 100, 100));
    project.atlasInfos.push_back(Mapping(320, 0, 320, 352, 800, 40, 100, 100));
    player.loaded = true;
    Make();
    // Only the tick runs here: the renderer is set up, but the global layers, and with them the
    // pre-render pass, have not run.
    renderer->Tick(0.04f);
    ASSERT_TRUE(renderer->IsSetUp());
    EXPECT_EQ(nullptr, renderer->GetPreRender()->GetBitmap(0));
    EXPECT_EQ(nullptr, renderer->GetPreRender()->GetBitmap(1));
    renderer->Render();  // drawn without the pass before it
    EXPECT_TRUE(Device().renderer2D.calls.empty());
}

TEST_F(DancerAtlasRendererTest, TheDancerEntryGoesFirstInThePreRenderListAndLeavesWithTheRenderer) {
    struct Entry : Game::PreRenderEntry {
        void Render() override { ++runs; }
        int runs = 0;
    } before, after;
    // Listed before the renderer has set itself up, so the renderer's entry can only come first by
    // being inserted at the front.
    preRender->AddEntry(&before, false);
    player.loaded = true;
    Make();
    Frame();
    preRender->AddEntry(&after, false);
    ASSERT_EQ(3u, preRender->GetEntries().size());
    EXPECT_EQ(renderer->GetPreRender(), preRender->GetEntries()[0]);
    EXPECT_EQ(&before, preRender->GetEntries()[1]);
    EXPECT_EQ(&after, preRender->GetEntries()[2]);
    preRender->RemoveEntry(nullptr);
    preRender->RemoveEntry(&before);
    EXPECT_EQ(2u, preRender->GetEntries().size());
    // The renderer removes its own entry when it is destroyed and leaves the others in place.
    renderer.reset();
    ASSERT_EQ(1u, preRender->GetEntries().size());
    EXPECT_EQ(&after, preRender->GetEntries()[0]);
    // An entry left behind by the renderer would be a dangling pointer in this pass. The entry
    // `after` joined once the only earlier frame was over, so its count is exactly 1.
    Globals::ActiveRenderLayers()->Tick();
    EXPECT_EQ(1, after.runs);
}

TEST_F(DancerAtlasRendererTest, TheReflectedQuadHangsUpsideDownBelowTheFigure) {
    // RenderDancer is called without a renderer object, so a dancer filled in by hand is enough
    // and no video or set-up is needed.
    DancerInfo dancer;
    dancer.dstPosTL_ = {100, 50, 0};
    dancer.dstPosTR_ = {300, 50, 0};
    dancer.dstPosBL_ = {100, 250, 0};
    dancer.dstPosBR_ = {300, 250, 0};
    dancer.srcUVTL_ = {0, 0};
    dancer.srcUVTR_ = {1, 0};
    dancer.srcUVBL_ = {0, 1};
    dancer.srcUVBR_ = {1, 1};
    Game::ICustomDancerRenderer::FrameInfo frame;
    TestSupport::RecordingRenderer3D r3d;
    struct Case {
        bool reflect;
        float boundsBottom;
        float bottomY;  // the lower corners' y
        float topY;     // the upper corners' y
    };
    // h = 200; t = 1 puts the picture directly below the quad, t = 0.75 half its height higher.
    const Case cases[] = {{false, 1.0f, 250, 50}, {true, 1.0f, 250, 450}, {true, 0.75f, 150, 350}};
    // In the reflected cases the lower corners sit at 250 - 2 * (1 - t) * 200 and the upper ones
    // 200 below them. For t = 1 that is 250 and 450; for t = 0.75 it is 250 - 100 = 150, and 350.
    for (const Case& c : cases) {
        frame.dancerBoundsUVBR = {1.0f, c.boundsBottom};
        Game::ICustomDancerRenderer::RenderDancer(&dancer, &frame, &r3d, c.reflect);
        ASSERT_EQ(6u, r3d.triangles.size());
        // (tl, tr, bl) and (bl, tr, br).
        EXPECT_FLOAT_EQ(c.topY, r3d.triangles[0].xyz.y);
        EXPECT_FLOAT_EQ(c.topY, r3d.triangles[1].xyz.y);
        EXPECT_FLOAT_EQ(c.bottomY, r3d.triangles[2].xyz.y);
        EXPECT_FLOAT_EQ(c.bottomY, r3d.triangles[5].xyz.y);
        // Reflection leaves x alone; only the heights of the corners change.
        EXPECT_FLOAT_EQ(300.0f, r3d.triangles[5].xyz.x);
        // Texture coordinates stay with their corners. The picture's top row, v = 0, remains on
        // the upper corners even when these lie lower on the screen, and that turns the reflection
        // upside down.
        EXPECT_FLOAT_EQ(0.0f, r3d.triangles[0].uv.y);
        EXPECT_FLOAT_EQ(1.0f, r3d.triangles[5].uv.y);
    }
}

}  // namespace
