// The console Flash renderer's cost per displayed frame.
// Display_GXRenderer: the largest sample movie's frame drawn by the Flash kit stand-in through the GX renderer
// (display set-up, blend modes, fill programmes, vertex colours, masks, textured glyph and bitmap quads).
// Display_StraightToGX: the same frame drawn by the kit through a renderer that sends the same geometry
// straight to GX: one GXBegin per triangle list, strip or bitmap batch, positions only, no state at all.
// Both sides include the kit's own walk of the display list; the graphics stand-in neither records nor draws
// (as in a plain run), so what is compared is the work of the calls, not of a picture.
// TAVIMO_BENCH_MOVIE names another movie file to draw (e.g. the disc's "flash/hud.swf").
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "ConsoleSdk/GXHost.h"
#include "Core/CrossPlat/Scaleform/Tests/MovieFiles.h"
#include "Core/Plat/Scaleform/Wii/WiiScaleform.h"
#include "FlashKit/GFxMovie.h"
#include "FlashKit/NullRenderer.h"

namespace {

// Sends what the kit draws straight to GX, positions only.
class StraightToGX : public NullRenderer {
public:
    void SetVertexData(const void* v, int, VertexFormat vf, CacheProvider*) override {
        vertices_ = static_cast<const SInt16*>(v);
        stride_ = vf == Vertex_XY16iC32 ? 4 : vf == Vertex_XY16iCF32 ? 6 : 2;
    }
    void SetIndexData(const void* i, int, IndexFormat, CacheProvider*) override {
        indices_ = static_cast<const UInt16*>(i);
    }
    void DrawIndexedTriList(int base, int, int, int start, int count) override {
        if (!vertices_ || !indices_) return;
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, uint16_t(3 * count));
        for (int i = 0; i < 3 * count; ++i) {
            const SInt16* v = vertices_ + (base + indices_[start + i]) * stride_;
            GXPosition2s16(v[0], v[1]);
        }
        GXEnd();
    }
    void DrawLineStrip(int base, int count) override {
        if (!vertices_) return;
        GXBegin(GX_LINESTRIP, GX_VTXFMT0, uint16_t(count + 1));
        for (int i = 0; i <= count; ++i) GXPosition2s16(vertices_[(base + i) * 2], vertices_[(base + i) * 2 + 1]);
        GXEnd();
    }
    void DrawBitmaps(BitmapDesc* list, int, int start, int count, const GTexture*, const GMatrix2D&,
                     CacheProvider*) override {
        GXBegin(GX_QUADS, GX_VTXFMT1, uint16_t(4 * count));
        for (int i = start; i < start + count; ++i) {
            const GRectF& c = list[i].Coords;
            GXPosition2f32(c.Left, c.Top);
            GXPosition2f32(c.Right, c.Top);
            GXPosition2f32(c.Right, c.Bottom);
            GXPosition2f32(c.Left, c.Bottom);
        }
        GXEnd();
    }

private:
    const SInt16* vertices_ = nullptr;
    const UInt16* indices_ = nullptr;
    int stride_ = 2;
};

QZCore::Scaleform::WiiScaleform& System() {
    static QZCore::Scaleform::WiiScaleform* s = new QZCore::Scaleform::WiiScaleform();
    return *s;
}

FlashTest::MovieFiles& Files() {
    static FlashTest::MovieFiles* files = [] {
        FlashTest::MovieFiles* f = new FlashTest::MovieFiles();
        const char* other = std::getenv("TAVIMO_BENCH_MOVIE");
        std::ifstream in(other && *other ? other : TAVIMO_SAMPLE_MOVIE, std::ios::binary);
        f->files["m.swf"] = std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return f;
    }();
    return *files;
}

// A holder over the straight renderer, so the movie loads as the game's does.
class StraightHolder : public QZCore::Scaleform::IRenderer {
public:
    StraightHolder() : renderer_(new StraightToGX()), config_(new GFxRenderConfig(renderer_)) {}
    ~StraightHolder() override {
        config_->Release();
        renderer_->Release();
    }
    GRenderer* GetRenderer() const override { return renderer_; }
    GFxRenderConfig* GetRenderConfig() const override { return config_; }
    void Begin() override {}
    void End() override {}
    GTexture* CreateScaleformTexture() override { return renderer_->CreateTexture(); }
    GTexture* CreateScaleformTextureFromBitmap(QZCore::Graphics::IBitmap*) override { return nullptr; }
    void DestroyScaleformTexture(GTexture* t) override {
        if (t) t->Release();
    }

private:
    StraightToGX* renderer_;
    GFxRenderConfig* config_;
};

void Run(benchmark::State& state, QZCore::Scaleform::IRenderer& holder) {
    GXHost::SetRecording(false);
    GXHost::SetRasterize(false);
    QZCore::Scaleform::Loader* loader = System().CreateLoader(Files(), holder);
    GFxMovieDef* def = loader->CreateMovie("m.swf", holder);
    GFxMovieView* view = def->CreateInstance(GFxMovieDef::MemoryParams(), false);
    view->SetViewport(GViewport(640, 456, 0, 0, 640, 360));
    view->SetViewScaleMode(GFxMovieView::SM_ExactFit);
    view->Advance(0, 0);
    for (int i = 0; i < 10; ++i) view->Advance(1.0f / 30, 0);
    view->Display();  // textures made once, before timing
    for (auto _ : state) {
        holder.BeginFrame();
        view->Display();
        holder.EndFrame();
    }
    view->Release();
    def->Release();
    System().DestroyLoader(loader);
}

void BM_Display_GXRenderer(benchmark::State& state) {
    System();
    GXRenderModeObj mode = GXNtsc480IntDf;
    QZCore::Scaleform::WiiRenderer holder(mode);
    Run(state, holder);
}
BENCHMARK(BM_Display_GXRenderer)->Unit(benchmark::kMicrosecond);

void BM_Display_StraightToGX(benchmark::State& state) {
    System();
    StraightHolder holder;
    Run(state, holder);
}
BENCHMARK(BM_Display_StraightToGX)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
