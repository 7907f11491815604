#include <gtest/gtest.h>

#include "Core/CrossPlat/Math/Matrix.h"

using namespace QZCore::Math;

namespace {

void ExpectIdentity(const Matrix& m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(r == c ? 1.0f : 0.0f, m.mtx[r][c], 1e-5f) << r << "," << c;
}

Point3<float> Transformed(const Matrix& m, Point3<float> p) {
    m.Multiply(&p);
    return p;
}

void ExpectPoint(float x, float y, float z, const Point3<float>& p) {
    EXPECT_NEAR(x, p.x, 1e-5f);
    EXPECT_NEAR(y, p.y, 1e-5f);
    EXPECT_NEAR(z, p.z, 1e-5f);
}

// A rotation, scale and translation mixed together.
Matrix Mixed() {
    Matrix m;
    m.SetRotationDeg(Vector3<float>(1, 2, 3), 37.0f);
    Matrix s;
    s.mtx[0][0] = 2.0f;
    s.mtx[1][1] = 0.5f;
    s.mtx[2][2] = 3.0f;
    m.PostMultiply(s);
    m.AddTranslationComponent(4, -5, 6);
    return m;
}

TEST(Matrix, InverseTimesMatrixIsTheIdentity) {
    Matrix translation;
    translation.SetTranslation(3, -2, 7);
    Matrix rotation;
    rotation.SetRotationDeg(Vector3<float>(0, 1, 0), 30.0f);
    const Matrix cases[] = {Matrix(), translation, rotation, Mixed()};
    for (const Matrix& m : cases) {
        Matrix inverse;
        ASSERT_TRUE(inverse.Invert(m));
        Matrix product = m;
        product.PreMultiply(inverse);
        ExpectIdentity(product);
        product = m;
        product.PostMultiply(inverse);
        ExpectIdentity(product);
    }
}

TEST(Matrix, ASingularMatrixIsNotInverted) {
    Matrix flat;
    flat.mtx[2][2] = 0.0f;
    Matrix m;
    m.SetTranslation(1, 2, 3);
    EXPECT_FALSE(m.Invert(flat));
    ExpectPoint(1, 2, 3, Transformed(m, Point3<float>(0, 0, 0)));
}

TEST(Matrix, RotationTurnsClockwiseAboutTheAxis) {
    const struct {
        Vector3<float> axis;
        float degrees;
        Point3<float> in, out;
    } cases[] = {
        {Vector3<float>(0, 0, 1), 90, Point3<float>(1, 0, 0), Point3<float>(0, -1, 0)},
        {Vector3<float>(0, 0, 1), -90, Point3<float>(1, 0, 0), Point3<float>(0, 1, 0)},
        {Vector3<float>(0, 0, 5), 180, Point3<float>(1, 2, 3), Point3<float>(-1, -2, 3)},
        {Vector3<float>(1, 0, 0), 90, Point3<float>(0, 1, 0), Point3<float>(0, 0, -1)},
        {Vector3<float>(0, 1, 0), 90, Point3<float>(0, 0, 1), Point3<float>(-1, 0, 0)},
    };
    for (const auto& c : cases) {
        Matrix m;
        m.SetRotationDeg(c.axis, c.degrees);
        ExpectPoint(c.out.x, c.out.y, c.out.z, Transformed(m, c.in));
    }
}

TEST(Matrix, PointsTakeTheTranslationAndDirectionsDoNot) {
    Matrix m;
    m.SetRotationDeg(Vector3<float>(0, 0, 1), 90);
    m.SetTranslationComponent(10, 20, 30);
    ExpectPoint(10, 19, 30, Transformed(m, Point3<float>(1, 0, 0)));
    Vector3<float> v(1, 0, 0);
    m.Multiply(&v);
    EXPECT_NEAR(0.0f, v.x, 1e-6f);
    EXPECT_NEAR(-1.0f, v.y, 1e-6f);
    EXPECT_NEAR(0.0f, v.z, 1e-6f);
}

TEST(Matrix, ConcatenationOrder) {
    Matrix move;
    move.SetTranslation(10, 0, 0);
    Matrix turn;
    turn.SetRotationDeg(Vector3<float>(0, 0, 1), 90);
    const Point3<float> p(1, 0, 0);

    // PreMultiply: the new matrix acts last.
    Matrix m = move;
    m.PreMultiply(turn);
    ExpectPoint(0, -11, 0, Transformed(m, p));
    // PostMultiply: the new matrix acts first.
    m = move;
    m.PostMultiply(turn);
    ExpectPoint(10, -1, 0, Transformed(m, p));
    // PreMultiply(a, b) = b * a: a acts first, then b; the previous contents do not matter.
    m = Mixed();
    m.PreMultiply(move, turn);
    ExpectPoint(0, -11, 0, Transformed(m, p));
    m.PreMultiply(turn, move);
    ExpectPoint(10, -1, 0, Transformed(m, p));
    ExpectPoint(10, -1, 0, Transformed(Matrix::Concat(move, turn), p));
}

TEST(Matrix, TranslationComponents) {
    Matrix m;
    m.SetRotationDeg(Vector3<float>(0, 0, 1), 90);
    m.SetTranslationComponent(1, 2, 3);
    m.AddTranslationComponent(1, 1, 1);
    m.AddTranslationComponentZAway(0, 0, 5);
    EXPECT_EQ(2.0f, m.mtx[0][3]);
    EXPECT_EQ(3.0f, m.mtx[1][3]);
    EXPECT_EQ(-1.0f, m.mtx[2][3]);
    // The rotation part is untouched.
    EXPECT_NEAR(-1.0f, m.mtx[1][0], 1e-6f);
    // SetTranslation starts again from the identity.
    m.SetTranslation(4, 5, 6);
    ExpectPoint(5, 6, 7, Transformed(m, Point3<float>(1, 1, 1)));
}

}  // namespace
