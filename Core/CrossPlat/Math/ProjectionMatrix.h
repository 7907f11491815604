#pragma once

namespace QZCore {
namespace Math {

// A 4 x 4 single-precision projection matrix, row-major: mtx[row][column]. Row 3, column 3 is 1 for an
// orthographic projection and 0 for a perspective one.
class ProjectionMatrix {
public:
    float mtx[4][4];

    ProjectionMatrix() { SetIdentity(); }
    void SetIdentity() {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) mtx[r][c] = (r == c) ? 1.0f : 0.0f;
    }
};

}  // namespace Math
}  // namespace QZCore
