#include "Core/CrossPlat/Math/Matrix.h"

#include "ConsoleSdk/MTX.h"

namespace QZCore {
namespace Math {

namespace {
const float kDegreesToRadians = 0.017453292f;

Vec ToVec(float x, float y, float z) {
    Vec v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}
}  // namespace

Matrix::Matrix() { SetIdentity(); }

void Matrix::SetIdentity() { PSMTXIdentity(mtx); }

void Matrix::SetTranslation(float x, float y, float z) { PSMTXTrans(mtx, x, y, z); }

void Matrix::SetRotationDeg(const Vector3<float>& axis, float degrees) {
    const Vec a = ToVec(axis.x, axis.y, axis.z);
    PSMTXRotAxisRad(mtx, &a, -degrees * kDegreesToRadians);
}

void Matrix::Multiply(Point3<float>* point) const {
    const Vec in = ToVec(point->x, point->y, point->z);
    Vec out;
    PSMTXMultVec(mtx, &in, &out);
    point->x = out.x;
    point->y = out.y;
    point->z = out.z;
}

void Matrix::Multiply(Vector3<float>* vector) const {
    const Vec in = ToVec(vector->x, vector->y, vector->z);
    Vec out;
    PSMTXMultVecSR(mtx, &in, &out);
    vector->x = out.x;
    vector->y = out.y;
    vector->z = out.z;
}

void Matrix::PreMultiply(const Matrix& a) { PSMTXConcat(a.mtx, mtx, mtx); }

void Matrix::PostMultiply(const Matrix& a) { PSMTXConcat(mtx, a.mtx, mtx); }

void Matrix::PreMultiply(const Matrix& a, const Matrix& b) { PSMTXConcat(b.mtx, a.mtx, mtx); }

void Matrix::SetTranslationComponent(float x, float y, float z) {
    mtx[0][3] = x;
    mtx[1][3] = y;
    mtx[2][3] = z;
}

void Matrix::AddTranslationComponent(float x, float y, float z) {
    mtx[0][3] += x;
    mtx[1][3] += y;
    mtx[2][3] += z;
}

void Matrix::AddTranslationComponentZAway(float x, float y, float z) { AddTranslationComponent(x, y, -z); }

bool Matrix::Invert(const Matrix& a) { return PSMTXInverse(a.mtx, mtx) != 0; }

Matrix Matrix::Concat(const Matrix& a, const Matrix& b) {
    Matrix out;
    PSMTXConcat(a.mtx, b.mtx, out.mtx);
    return out;
}

}  // namespace Math
}  // namespace QZCore
