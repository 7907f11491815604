#pragma once
#include "Core/CrossPlat/Math/Vector.h"

namespace QZCore {
namespace Math {

// A 4 x 3 single-precision matrix as the console's matrix library keeps it: mtx[row][column], 4 rows of 3.
// Rows 0..2 hold the rotation/scale part, row 3 the translation. Implemented by the console layer.
class Matrix {
public:
    float mtx[4][3];

    Matrix();  // identity
    void SetIdentity();
    // Transforms a point in place, translation included.
    void Multiply(Point3<float>* point) const;
    // Transforms a direction in place, without translation.
    void Multiply(Vector3<float>* vector) const;
    // this = a * b (b applied first).
    static Matrix Concat(const Matrix& a, const Matrix& b);
};

}  // namespace Math
}  // namespace QZCore
