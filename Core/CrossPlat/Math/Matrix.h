#pragma once
#include "Core/CrossPlat/Math/Vector.h"

namespace QZCore {
namespace Math {

// The console matrix library's layout: 3 rows of 4 floats, mtx[row][column], applied to column vectors.
// Columns 0..2 hold the rotation/scale part, column 3 the translation.
class PlatMatrix {
public:
    float mtx[3][4];
};

// An affine 3 x 4 single-precision matrix. Every operation works in place on the matrix itself.
// Implemented by the console layer on the console's matrix library.
class Matrix : public PlatMatrix {
public:
    Matrix();  // identity

    void SetIdentity();
    // The identity with translation (x, y, z).
    void SetTranslation(float x, float y, float z);
    // A rotation about the axis (need not be unit length) by -degrees: positive angles turn clockwise when
    // looking down the axis, so 90 degrees about (0, 0, 1) takes (1, 0, 0) to (0, -1, 0).
    void SetRotationDeg(const Vector3<float>& axis, float degrees);

    // point = this * point, translation included.
    void Multiply(Point3<float>* point) const;
    // vector = rotation/scale part of this * vector, without translation.
    void Multiply(Vector3<float>* vector) const;

    // this = a * this (a applied after this).
    void PreMultiply(const Matrix& a);
    // this = this * a (a applied first).
    void PostMultiply(const Matrix& a);
    // this = b * a.
    void PreMultiply(const Matrix& a, const Matrix& b);

    // The translation column = (x, y, z).
    void SetTranslationComponent(float x, float y, float z);
    // The translation column += (x, y, z).
    void AddTranslationComponent(float x, float y, float z);
    // The translation column += (x, y, -z): z counts away from the viewer.
    void AddTranslationComponentZAway(float x, float y, float z);

    // this = the inverse of a. A matrix without an inverse leaves this unchanged and returns false.
    bool Invert(const Matrix& a);

    // a * b (b applied first).
    static Matrix Concat(const Matrix& a, const Matrix& b);
};

}  // namespace Math
}  // namespace QZCore
