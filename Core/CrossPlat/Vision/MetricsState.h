#pragma once
#include <vector>

#include "Core/CrossPlat/Math/Rectangle.h"
#include "Core/CrossPlat/Math/Vector.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace QZCV {
// A rectangle of camera pixels: x, y, width, height.
typedef Math::Rectangle<s32> ImgRect;
}  // namespace QZCV

namespace Vision {

// What a camera's motion analysis hands out per frame. No camera fills it on this console.
class MetricsState {
public:
    // Per-player camera measurements (none on this console).
    struct PlayerState {};

    // A width x height grid of motion vectors; entry (x, y) is the sum over every cell up to and including
    // column x and row y (a summed-area table).
    class IntegralImage {
    public:
        IntegralImage() : width_(0), height_(0) {}
        void Resize(s32 width, s32 height);
        s32 GetWidth() const { return width_; }
        s32 GetHeight() const { return height_; }
        Math::Vector3<float>& At(s32 x, s32 y) { return cells_[static_cast<size_t>(y) * width_ + x]; }
        const Math::Vector3<float>& At(s32 x, s32 y) const { return cells_[static_cast<size_t>(y) * width_ + x]; }

    private:
        s32 width_;
        s32 height_;
        std::vector<Math::Vector3<float>> cells_;
    };

    MetricsState() : downscaleFactor_(1) {}

    // The summed motion over the cells a rectangle of camera pixels covers, times `scale` divided by the
    // number of cells the rectangle spans before clipping. A rectangle outside the grid (or empty) gives 0.
    Math::Vector3<float> CalcAverageOnRectangle(QZCV::ImgRect rect, float scale) const;

    std::vector<PlayerState> playerStates;
    IntegralImage velocityIntegralImage;
    // Camera pixels per cell.
    s32 downscaleFactor_;
};

}  // namespace Vision
}  // namespace QZCore
