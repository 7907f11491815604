#include <gtest/gtest.h>

#include "Core/CrossPlat/Vision/MetricsState.h"

using QZCore::Math::Vector3;
using QZCore::QZCV::ImgRect;
using QZCore::Vision::MetricsState;

namespace {

// A 4 x 3 grid whose cell (x, y) holds motion (1, x, y), stored as its summed-area table; 10 pixels per cell.
MetricsState MakeState() {
    MetricsState state;
    state.downscaleFactor_ = 10;
    state.velocityIntegralImage.Resize(4, 3);
    for (s32 y = 0; y < 3; ++y) {
        for (s32 x = 0; x < 4; ++x) {
            Vector3<float> sum(0.0f, 0.0f, 0.0f);
            for (s32 j = 0; j <= y; ++j) {
                for (s32 i = 0; i <= x; ++i) {
                    sum.x += 1.0f;
                    sum.y += static_cast<float>(i);
                    sum.z += static_cast<float>(j);
                }
            }
            state.velocityIntegralImage.At(x, y) = sum;
        }
    }
    return state;
}

}  // namespace

TEST(MetricsState, AveragesTheCellsARectangleCovers) {
    const MetricsState state = MakeState();
    // Pixels 10..29 x 10..19 round to cells 1..2 x 1: cells (1,1) and (2,1).
    const Vector3<float> v = state.CalcAverageOnRectangle(ImgRect(10, 10, 20, 10), 1.0f);
    EXPECT_FLOAT_EQ(1.0f, v.x);
    EXPECT_FLOAT_EQ(1.5f, v.y);
    EXPECT_FLOAT_EQ(1.0f, v.z);
}

TEST(MetricsState, ClipsToTheGridButDividesByTheUnclippedCellCount) {
    const MetricsState state = MakeState();
    // Cells -1..0 x 0..0: only cell (0,0) lies inside; two cells are counted.
    const Vector3<float> v = state.CalcAverageOnRectangle(ImgRect(-20, 0, 30, 10), 4.0f);
    EXPECT_FLOAT_EQ(2.0f, v.x);
    EXPECT_FLOAT_EQ(0.0f, v.y);
}

TEST(MetricsState, RectanglesOutsideOrEmptyGiveZero) {
    const MetricsState state = MakeState();
    const ImgRect cases[] = {ImgRect(40, 0, 10, 10), ImgRect(-30, 0, 10, 10), ImgRect(10, 10, 0, 10),
                             ImgRect(0, 30, 10, 10), ImgRect(0, -30, 10, 10)};
    for (const ImgRect& r : cases) {
        const Vector3<float> v = state.CalcAverageOnRectangle(r, 1.0f);
        EXPECT_EQ(0.0f, v.x) << r.x << "," << r.y;
        EXPECT_EQ(0.0f, v.y);
        EXPECT_EQ(0.0f, v.z);
    }
}
