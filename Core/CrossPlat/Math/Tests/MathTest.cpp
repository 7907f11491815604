/*
 * Checks the math types on small cases whose results can be worked out by hand: rotations and
 * their product, the averaging window, line and plane intersection, line transformation and the
 * bounds of the random range. The random tests seed the generator themselves, so their draws do
 * not depend on the tests that ran before.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Core/CrossPlat/Math/Function.h"
#include "Core/CrossPlat/Math/Line.h"
#include "Core/CrossPlat/Math/Quaternion.h"
#include "Core/CrossPlat/Math/Rectangle.h"
#include "Core/CrossPlat/Math/RunningAverage.h"
#include "Core/CrossPlat/Util/Random.h"

using namespace QZCore::Math;

TEST(Quaternion, FromAngleAndAxis) {
    Quaternion<double> identity(0.0, Vector3<double>(5, -3, 2));
    EXPECT_EQ(1.0, identity.w);
    EXPECT_EQ(0.0, identity.x);
    EXPECT_EQ(0.0, identity.y);
    EXPECT_EQ(0.0, identity.z);

    // The axis is normalised: length 2 along z.
    Quaternion<double> half(M_PI, Vector3<double>(0, 0, 2));
    // Half of pi is the angle used, so w is its cosine, 0, and z its sine, 1; the tolerance
    // absorbs the rounding of M_PI.
    EXPECT_NEAR(0.0, half.w, 1e-12);
    EXPECT_NEAR(0.0, half.x, 1e-12);
    EXPECT_NEAR(0.0, half.y, 1e-12);
    EXPECT_NEAR(1.0, half.z, 1e-12);
}

// With i * j only a.x * b.y contributes, giving z = 1; swapped, only -a.y * b.x does, giving z =
// -1.
TEST(Quaternion, HamiltonProductIsNotCommutative) {
    Quaternion<double> i(0, 1, 0, 0), j(0, 0, 1, 0);
    Quaternion<double> k = i * j;
    EXPECT_EQ(0.0, k.w);
    EXPECT_EQ(0.0, k.x);
    EXPECT_EQ(0.0, k.y);
    EXPECT_EQ(1.0, k.z);
    Quaternion<double> minusK = j * i;
    EXPECT_EQ(-1.0, minusK.z);
}

TEST(RunningAverage, WindowStartsFullOfTheDefault) {
    RunningAverage<double, double, double> average(4, 10.0);
    EXPECT_EQ(10.0, average.GetAverage());
    average.AddSample(2.0);
    EXPECT_EQ(8.0, average.GetAverage());
    // Together with the sample above, five have been added to a window of four, so no default is
    // left.
    for (int i = 0; i < 4; ++i) average.AddSample(2.0);
    EXPECT_EQ(2.0, average.GetAverage());
}

// The vector window holds (0, 0, 0) and (2, 4, -6), which halves to (1, 2, -3). The unsigned one
// starts with a total of 9 and drops to 6, giving 2.
TEST(RunningAverage, VectorAndUnsignedInstances) {
    RunningAverage<Vector3<float>, Vector3<float>, float> vectors(2, Vector3<float>(0, 0, 0));
    vectors.AddSample(Vector3<float>(2, 4, -6));
    Vector3<float> v = vectors.GetAverage();
    EXPECT_FLOAT_EQ(1.0f, v.x);
    EXPECT_FLOAT_EQ(2.0f, v.y);
    EXPECT_FLOAT_EQ(-3.0f, v.z);

    RunningAverage<u32, double, double> counts(3, 3u);
    counts.AddSample(0u);
    EXPECT_EQ(2u, counts.GetAverage());
}

TEST(RunningAverageDeathTest, EmptyWindowIsAProgrammingError) {
    // The extra parentheses keep the commas between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EXIT((RunningAverage<double, double, double>(0, 1.0)), ::testing::ExitedWithCode(1), "error");
}

// The plane is z = 5. From the origin along z, denom is -1 and t is -5 / -1 = 5.
TEST(Line, PlaneIntersection) {
    Plane plane;
    plane.n = Vector3<float>(0, 0, 1);
    plane.d = -5;
    Line line;
    line.start = Point3<float>(0, 0, 0);
    line.endVec = Vector3<float>(0, 0, 1);
    Point3<float> hit(9, 9, 9);
    float t = -1;
    ASSERT_TRUE(line.PlaneIntersection(plane, &hit, &t));
    EXPECT_FLOAT_EQ(5.0f, t);
    EXPECT_FLOAT_EQ(5.0f, hit.z);

    // Behind the start: the whole line counts, t is negative.
    line.start = Point3<float>(0, 0, 8);
    // Here the numerator is -5 + 8 = 3, so t is -3.
    ASSERT_TRUE(line.PlaneIntersection(plane, &hit, &t));
    EXPECT_FLOAT_EQ(-3.0f, t);

    line.endVec = Vector3<float>(1, 0, 0);
    // Marker values show that a parallel line leaves both outputs alone.
    hit = Point3<float>(9, 9, 9);
    t = 42;
    EXPECT_FALSE(line.PlaneIntersection(plane, &hit, &t));
    EXPECT_EQ(42.0f, t);
    EXPECT_EQ(9.0f, hit.x);
}

TEST(Line, TransformMovesTheStartButNotTheDirection) {
    Matrix m;
    m.SetTranslation(10, 0, 0);
    Line line;
    line.start = Point3<float>(1, 2, 3);
    line.endVec = Vector3<float>(0, 1, 0);
    line.Transform(m);
    EXPECT_FLOAT_EQ(11.0f, line.start.x);
    EXPECT_FLOAT_EQ(0.0f, line.endVec.x);
    EXPECT_FLOAT_EQ(1.0f, line.endVec.y);
}

TEST(Function, RandBetweenReachesHighOnlyAtTheTopOfTheRange) {
    QZCore::Util::SRand(7);
    // An empty range gives low for every draw.
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(5u, Function::RandBetween(5, 5));
    int highs = 0;
    QZCore::Util::SRand(99);
    for (int i = 0; i < 70000; ++i) {
        u32 v = Function::RandBetween(0, 10);
        ASSERT_LE(v, 10u);
        if (v == 10) ++highs;
    }
    // Only rand() == 32767 maps to 10: about two in 65536 draws.
    EXPECT_LE(highs, 10);
    // The whole 32-bit range: the top of rand() gives the top of the range, not a value past it.
    QZCore::Util::SRand(1);
    // Counts the draws before the first 32767; seeding again with 1 and repeating that many draws
    // makes the next one, inside RandBetween, the top value.
    int draws = 0;
    while (QZCore::Util::Rand() != 32767) ++draws;
    QZCore::Util::SRand(1);
    for (int i = 0; i < draws; ++i) QZCore::Util::Rand();
    EXPECT_EQ(0xFFFFFFFFu, Function::RandBetween(0, 0xFFFFFFFFu));
    EXPECT_EQ(0xFFFFFFFFu, Function::RandBetween(0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_FLOAT_EQ(5.0f, Vector3<float>(3, 4, 0).Length());
    EXPECT_FLOAT_EQ(2.0f, Function::Ceil(1.2f));
    EXPECT_FLOAT_EQ(3.0f, Function::Sqrt(9.0f));
}
