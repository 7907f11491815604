// The graphics stand-in's texturing, filter by filter.
// BM_TexturedQuad/<filter>: one frame's quad of 400 x 300 pixels drawn in software from a 512 x 512 I8 texture
// (the size of a movie's glyph cache) at a little under half its size, as the movies' text is drawn on the
// 640-pixel screen; the time of one quad. Every filter draws the same pixels from the same texels through the
// same stage and blender: only how many texels each pixel reads and how they are weighed differs (GX_NEAR one;
// GX_LINEAR four; GX_LIN_MIP_LIN eight, from two levels of a texture that has them, so its texture is level 0
// followed by its smaller levels, which the others do not read).
// Left out: the command FIFO's accounting, copying the frame buffer out, and vertex work beyond the one quad.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ConsoleSdk/GX.h"
#include "ConsoleSdk/GXHost.h"
#include "StandIns/ConsoleSdk/Tests/TexturedQuads.h"

namespace {

const int kSide = 512;

std::vector<uint8_t>& Texels() {
    static std::vector<uint8_t> texels = [] {
        uint32_t size = 0;
        for (int side = kSide; side >= 1; side /= 2) size += GXGetTexBufferSize(side, side, GX_TF_I8, GX_FALSE, 0);
        std::vector<uint8_t> t(size + 32);
        for (size_t i = 0; i < t.size(); ++i) t[i] = uint8_t((i * 37) ^ (i >> 7));
        return t;
    }();
    return texels;
}

void BM_TexturedQuad(benchmark::State& state) {
    const GXTexFilter filter = static_cast<GXTexFilter>(state.range(0));
    GXHost::Reset();
    GXHost::SetRasterize(true);
    std::vector<uint8_t>& texels = Texels();
    void* image = texels.data() + (32 - reinterpret_cast<uintptr_t>(texels.data()) % 32) % 32;
    GXTexObj tex;
    const bool mip = filter >= GX_NEAR_MIP_NEAR;
    GXInitTexObj(&tex, image, kSide, kSide, GX_TF_I8, GX_CLAMP, GX_CLAMP, mip ? GX_TRUE : GX_FALSE);
    GXInitTexObjLOD(&tex, filter, mip ? GX_LINEAR : filter, 0.0f, mip ? 9.0f : 0.0f, 0.0f, GX_FALSE, GX_FALSE,
                    GX_ANISO_1);
    SetUpTexturedQuads();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    for (auto _ : state) {
        GXLoadTexObj(&tex, GX_TEXMAP0);
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        GXPosition2f32(100, 100);
        GXTexCoord2f32(0, 0);
        GXPosition2f32(500, 100);
        GXTexCoord2f32(1, 0);
        GXPosition2f32(500, 400);
        GXTexCoord2f32(1, 1);
        GXPosition2f32(100, 400);
        GXTexCoord2f32(0, 1);
        GXEnd();
        benchmark::DoNotOptimize(GXHost::EfbPixel(300, 250));
    }
    GXHost::SetRasterize(false);
    GXHost::SetRecording(false);
}
BENCHMARK(BM_TexturedQuad)
    ->Arg(GX_NEAR)
    ->Arg(GX_LINEAR)
    ->Arg(GX_LIN_MIP_LIN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
