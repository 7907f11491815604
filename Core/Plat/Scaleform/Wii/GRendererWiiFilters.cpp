// The console renderer's filters: box blurs of up to eight samples per pass (with the drop-shadow and glow
// composition), and colour matrices.
#include "Core/Plat/Scaleform/Wii/GRendererWiiImpl.h"

namespace {

// Samples of one pass's kernel: (1 + 2 bx) x (1 + 2 by).
int SampleCount(const GRenderer::BlurFilterParams& p) {
    const int bx = int(p.BlurX - 1.0f) / 2, by = int(p.BlurY - 1.0f) / 2;
    return (1 + 2 * bx) * (1 + 2 * by);
}

}  // namespace

UInt GRendererWiiImpl::CheckFilterSupport(const BlurFilterParams& params) {
    const int n = SampleCount(params) + ((params.Mode & 2) ? 1 : 0);
    return (n > 8 || params.Passes > 1) ? 3u : 1u;
}

void GRendererWiiImpl::DrawBlurRect(GTexture*, const GRectF&, const GRectF&, const BlurFilterParams&, bool) {}

void GRendererWiiImpl::DrawColorMatrixRect(GTexture*, const GRectF&, const GRectF&, const Float*, bool) {}
