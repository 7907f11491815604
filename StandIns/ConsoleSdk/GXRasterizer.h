#pragma once
// The graphics processor stand-in's software drawing into a picture of the embedded frame buffer and its depth
// buffer (GXHost::SetRasterize): the primitives through the transform, the combiner's stages (GXCombiner.cpp)
// over the texels (GXTexels.cpp), the depth test, the scissor and the blender.
#include <cstdint>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/HostMemory.h"

namespace GXInternal {

const int kEfbWidth = 640;
const int kEfbHeight = 528;

// The embedded frame buffer's picture and depth while drawing in software, and the drawing into them.
struct GXRasterizer {
    Host::HostVector<uint32_t> efb;   // only while drawing in software
    Host::HostVector<uint32_t> zbuf;  // its depth, 24 bits
    uint32_t efbFill = 0x000000FFu;   // what the embedded frame buffer holds while nothing draws into it

    // Draws a primitive with the state as it is.
    void Draw(const GXHost::State& st, const GXHost::Primitive& prim);

private:
    // The texture coordinates' steps of the primitive being drawn: [coordinate][right, down][s, t].
    float tcStep_[GX_MAX_TEXCOORD][2][2] = {};
    // The combiner's stages of the primitive being drawn, copied from the state once a primitive: each pixel's
    // stages read this copy (GXHost::CombinePixel).
    GXHost::Combiner stages_ = {};
    struct ScreenVertex {
        float x, y, z;  // z: depth 0..1
        float c[2][4];
        float tc[GX_MAX_TEXCOORD][2];
        bool valid;
    };

    ScreenVertex ToScreen(const GXHost::State& st, const GXHost::Vertex& v);
    static int Factor(GXBlendFactor f, bool isSource, const int src[4], const int dst[4], int ch);
    static bool DepthPasses(GXCompare f, uint32_t in, uint32_t have);
    static int TexelIndex(float texels);
    void IndirectOffset(const GXHost::State& st, const GXHost::TevStage& ts, const float tc[GX_MAX_TEXCOORD][2],
                        float offset[2]) const;
    void Shade(const GXHost::State& st, int x, int y, const float colour[2][4], const float tc[GX_MAX_TEXCOORD][2],
               uint32_t depth);
    uint32_t DepthBits(float z) const;
    void Triangle(const GXHost::State& st, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    void Line(const GXHost::State& st, const ScreenVertex& a, const ScreenVertex& b);
};

}  // namespace GXInternal
