#include "Core/CrossPlat/Math/Matrix.h"

namespace QZCore {
namespace Math {

Matrix::Matrix() { SetIdentity(); }

void Matrix::SetIdentity() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) mtx[r][c] = (r == c) ? 1.0f : 0.0f;
}

void Matrix::Multiply(Point3<float>* p) const {
    const float x = p->x, y = p->y, z = p->z;
    p->x = x * mtx[0][0] + y * mtx[1][0] + z * mtx[2][0] + mtx[3][0];
    p->y = x * mtx[0][1] + y * mtx[1][1] + z * mtx[2][1] + mtx[3][1];
    p->z = x * mtx[0][2] + y * mtx[1][2] + z * mtx[2][2] + mtx[3][2];
}

void Matrix::Multiply(Vector3<float>* v) const {
    const float x = v->x, y = v->y, z = v->z;
    v->x = x * mtx[0][0] + y * mtx[1][0] + z * mtx[2][0];
    v->y = x * mtx[0][1] + y * mtx[1][1] + z * mtx[2][1];
    v->z = x * mtx[0][2] + y * mtx[1][2] + z * mtx[2][2];
}

Matrix Matrix::Concat(const Matrix& a, const Matrix& b) {
    // Row-vector convention: a point goes through b first, then a.
    Matrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            float v = b.mtx[r][0] * a.mtx[0][c] + b.mtx[r][1] * a.mtx[1][c] + b.mtx[r][2] * a.mtx[2][c];
            if (r == 3) v += a.mtx[3][c];
            out.mtx[r][c] = v;
        }
    }
    return out;
}

}  // namespace Math
}  // namespace QZCore
