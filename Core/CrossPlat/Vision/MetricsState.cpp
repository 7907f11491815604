#include "Core/CrossPlat/Vision/MetricsState.h"

#include <algorithm>

namespace QZCore {
namespace Vision {

void MetricsState::IntegralImage::Resize(s32 width, s32 height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    cells_.assign(static_cast<size_t>(width_) * height_, Math::Vector3<float>(0.0f, 0.0f, 0.0f));
}

Math::Vector3<float> MetricsState::CalcAverageOnRectangle(QZCV::ImgRect rect, float scale) const {
    const Math::Vector3<float> zero(0.0f, 0.0f, 0.0f);
    const s32 f = downscaleFactor_;
    const s32 w = velocityIntegralImage.GetWidth();
    const s32 h = velocityIntegralImage.GetHeight();
    if (f <= 0) return zero;
    s32 left = (rect.x + f / 2) / f;
    s32 top = (rect.y + f / 2) / f;
    s32 right = (rect.x + f / 2 + rect.width) / f;
    s32 bottom = (rect.y + f / 2 + rect.height) / f;
    if (left >= w || right <= 0 || left >= right || top >= h || bottom <= 0 || top >= bottom) return zero;

    const float factor = scale / static_cast<float>((right - left) * (bottom - top));
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, w);
    bottom = std::min(bottom, h);

    // Four corners of the summed-area table; a corner before the first column or row contributes nothing.
    const auto corner = [this](s32 x, s32 y) {
        if (x < 0 || y < 0) return Math::Vector3<float>(0.0f, 0.0f, 0.0f);
        return velocityIntegralImage.At(x, y);
    };
    const Math::Vector3<float> a = corner(right - 1, bottom - 1);
    const Math::Vector3<float> b = corner(left - 1, bottom - 1);
    const Math::Vector3<float> c = corner(right - 1, top - 1);
    const Math::Vector3<float> d = corner(left - 1, top - 1);
    return Math::Vector3<float>((a.x - b.x - c.x + d.x) * factor, (a.y - b.y - c.y + d.y) * factor,
                                (a.z - b.z - c.z + d.z) * factor);
}

}  // namespace Vision
}  // namespace QZCore
