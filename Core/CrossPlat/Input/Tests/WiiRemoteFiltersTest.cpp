#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Core/CrossPlat/Input/WiiRemoteFilters.h"
#include "StandIns/ConsoleSdk/Tests/TempFolder.h"

using namespace QZCore;
using Vec = Math::Vector3<float>;

namespace {

// Feeds still acceleration (gravity along the driver's y axis) until the filters have settled.
void Settle(Input::WiiRemoteFilters& filters, int samples = 100) {
    for (int i = 0; i < samples; ++i) filters.AddAccelerationSample(Vec(0.0f, 1.0f, 0.0f));
}

// One sample of a remote lying still with a gyro offset: acceleration first, then the rates.
void StillSample(Input::WiiRemoteFilters& filters, const Vec& offset) {
    filters.AddAccelerationSample(Vec(0.0f, 1.0f, 0.0f));
    filters.AddAngVelocitySample(offset);
}

// The filters' arithmetic written out plainly for a given sample rate: constants for 200 samples per second
// applied round(200 / rate) times, a one-second window whose average is recomputed from the stored samples.
struct Reference {
    struct Filter {
        float threshold, below, above, value = 0.0f;
        void Add(float x) {
            float d = x - value;
            value += (std::fabs(d) > threshold ? above : below) * d;
        }
    };
    static float Repeated(float c, int n) { return 1.0f - static_cast<float>(std::pow(1.0 - c, n)); }

    explicit Reference(float rate)
        : n(static_cast<int>(std::lround(200.0 / rate))),
          ax{0.02f, Repeated(0.05f, n), Repeated(0.3f, n)},
          ay{0.02f, Repeated(0.05f, n), Repeated(0.3f, n)},
          az{0.035f, Repeated(0.05f, n), Repeated(0.3f, n)},
          gx{0.02f, Repeated(0.05f, n), Repeated(0.3f, n)},
          gy{0.02f, Repeated(0.05f, n), Repeated(0.3f, n)},
          gz{0.02f, Repeated(0.05f, n), Repeated(0.3f, n)},
          zeroConstant(Repeated(0.01f, n)),
          oneSecond(static_cast<unsigned>(rate)),
          window(oneSecond, std::vector<double>(3, 0.0)) {}

    int n;
    Filter ax, ay, az, gx, gy, gz;
    float zeroConstant;
    unsigned oneSecond;
    std::vector<std::vector<double>> window;
    float acc[3] = {0, 0, 0}, prev[3] = {0, 0, 0}, zero[3] = {0, 0, 0}, gyro[3] = {0, 0, 0};
    size_t next = 0;
    unsigned steady = 0;

    static float Clamp(float v) { return v > 3.4f ? 3.4f : (v < -3.4f ? -3.4f : v); }
    static double Len(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

    void Acc(float x, float y, float z) {
        ax.Add(x), ay.Add(y), az.Add(z);
        acc[0] = Clamp(ax.value), acc[1] = Clamp(-az.value), acc[2] = Clamp(ay.value);
    }
    void Gyro(float x, float y, float z) {
        gx.Add(x), gy.Add(y), gz.Add(z);
        double r[3] = {-gz.value, gx.value, gy.value};
        double mag = Len(acc[0], acc[1], acc[2]);
        double change = Len(acc[0] - prev[0], acc[1] - prev[1], acc[2] - prev[2]);
        for (int i = 0; i < 3; ++i) prev[i] = acc[i];
        if (mag > 0.92 && mag < 1.08 && change < 0.04) {
            for (int i = 0; i < 3; ++i) window[next][i] = r[i];
            next = (next + 1) % window.size();
            double m[3] = {0, 0, 0};
            for (const auto& s : window)
                for (int i = 0; i < 3; ++i) m[i] += s[i] / window.size();
            if (Len(r[0] - m[0], r[1] - m[1], r[2] - m[2]) < 0.03) {
                if (++steady > oneSecond)
                    for (int i = 0; i < 3; ++i) zero[i] += (m[i] - zero[i]) * zeroConstant;
            } else {
                steady = 0;
            }
        } else {
            steady = 0;
        }
        for (int i = 0; i < 3; ++i) gyro[i] = static_cast<float>(r[i] - zero[i]);
    }
};

}  // namespace

TEST(WiiRemoteFilters, PerSampleConstantsFollowTheRate) {
    struct Case {
        float rate, c, expected;
    } cases[] = {
        {200.0f, 0.05f, 0.05f}, {200.0f, 0.3f, 0.3f},     {100.0f, 0.05f, 0.0975f},
        {100.0f, 0.3f, 0.51f},  {100.0f, 0.01f, 0.0199f}, {500.0f, 0.3f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, Input::WiiRemoteFilters::PerSampleConstant(c.c, c.rate), 1e-6) << c.rate;
}

TEST(WiiRemoteFilters, AccelerationIsRemappedAndClamped) {
    Input::WiiRemoteFilters filters(200.0f);
    filters.AddAccelerationSample(Vec(1.0f, 2.0f, 3.0f));
    Vec a = filters.GetAccelerometer().GetValue();
    EXPECT_FLOAT_EQ(0.3f, a.x);
    EXPECT_FLOAT_EQ(-0.9f, a.y);
    EXPECT_FLOAT_EQ(0.6f, a.z);
    for (int i = 0; i < 100; ++i) filters.AddAccelerationSample(Vec(9.0f, -9.0f, 0.0f));
    a = filters.GetAccelerometer().GetValue();
    EXPECT_EQ(3.4f, a.x);
    EXPECT_EQ(-3.4f, a.z);
    EXPECT_EQ(3.4f, filters.GetAccelerometer().GetLimit());
}

TEST(WiiRemoteFilters, ZeroPointMovesAfterOneSecondStillAndConverges) {
    Input::WiiRemoteFilters filters(200.0f);
    Settle(filters);
    const Vec offset(0.015f, -0.01f, 0.02f);
    // The first rate sample compares with a previous acceleration of zero: not still.
    StillSample(filters, offset);
    EXPECT_EQ(0u, filters.GetSteadyCounter());
    for (int i = 0; i < 200; ++i) StillSample(filters, offset);
    EXPECT_EQ(200u, filters.GetSteadyCounter());
    EXPECT_EQ(0.0f, filters.GetAngVelZero().Length());
    StillSample(filters, offset);
    EXPECT_GT(filters.GetAngVelZero().Length(), 0.0f);
    for (int i = 0; i < 2000; ++i) StillSample(filters, offset);
    EXPECT_LT(filters.GetMotionPlus().GetValue().Length(), 1e-3f);
    // The zero point is in the engine's axes: (-z, x, y) of the driver's.
    EXPECT_NEAR(-0.02f, filters.GetAngVelZero().x, 1e-3);
    EXPECT_NEAR(0.015f, filters.GetAngVelZero().y, 1e-3);
}

TEST(WiiRemoteFilters, LargeOffsetCountsOnlyOnceTheAverageCatchesUp) {
    Input::WiiRemoteFilters filters(200.0f);
    Settle(filters);
    const Vec offset(0.2f, 0.0f, 0.0f);
    StillSample(filters, offset);
    EXPECT_EQ(0u, filters.GetSteadyCounter());  // the zero-filled window is far from the offset
    int firstCount = -1;
    for (int i = 1; i < 400 && firstCount < 0; ++i) {
        StillSample(filters, offset);
        if (filters.GetSteadyCounter() > 0) firstCount = i;
    }
    EXPECT_GT(firstCount, 150);
}

TEST(WiiRemoteFilters, AJoltRestartsTheCountAndResetKeepsTheWindow) {
    Input::WiiRemoteFilters filters(200.0f);
    Settle(filters);
    const Vec offset(0.01f, 0.01f, 0.01f);
    for (int i = 0; i < 250; ++i) StillSample(filters, offset);
    Vec zero = filters.GetAngVelZero();
    ASSERT_GT(zero.Length(), 0.0f);
    // A single shake above 1.08 g stops the zero point for another full second.
    filters.AddAccelerationSample(Vec(0.0f, 1.6f, 0.0f));
    filters.AddAngVelocitySample(offset);
    EXPECT_EQ(0u, filters.GetSteadyCounter());
    Settle(filters);
    zero = filters.GetAngVelZero();
    StillSample(filters, offset);  // still compared with the shaken sample
    for (int i = 0; i < 200; ++i) StillSample(filters, offset);
    EXPECT_EQ(zero.x, filters.GetAngVelZero().x);
    StillSample(filters, offset);
    EXPECT_NE(zero.x, filters.GetAngVelZero().x);

    filters.Reset();
    EXPECT_EQ(0u, filters.GetSteadyCounter());
    EXPECT_EQ(0.0f, filters.GetAngVelZero().Length());
    // The window still holds the offset, so counting resumes at once and moves after one second.
    for (int i = 0; i < 201; ++i) StillSample(filters, offset);
    EXPECT_EQ(201u, filters.GetSteadyCounter());
    EXPECT_GT(filters.GetAngVelZero().Length(), 0.0f);
}

TEST(WiiRemoteFilters, MatchesPlainArithmeticOnARecordedMotionFile) {
    // A small recording at 200 samples per second: still, a swing, still again, written as CSV and read back
    // as a recording would be.
    TempFolder folder;
    const std::string path = folder.File("wii_remote_motion.csv");
    {
        std::ofstream out(path);
        out << "time_s,ax,ay,az,gx,gy,gz\n";
        unsigned seed = 12345;
        auto noise = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return (static_cast<int>((seed >> 16) & 0x7fff) - 16384) / 16384.0f * 0.01f;
        };
        for (int i = 0; i < 1400; ++i) {
            float t = i / 200.0f;
            bool swinging = i >= 500 && i < 800;
            float s = swinging ? std::sin(t * 6.0f) : 0.0f;
            out << t << ',' << (0.05f + 2.5f * s + noise()) << ',' << (1.0f + 1.5f * s + noise()) << ','
                << (-0.02f + 4.0f * s + noise()) << ',' << (0.012f + 3.0f * s + noise()) << ',' << (-0.008f + noise())
                << ',' << (0.02f - 2.0f * s + noise()) << '\n';
        }
    }
    std::vector<std::vector<float>> recording;
    {
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::vector<float> v(7);
            ASSERT_EQ(
                7, std::sscanf(line.c_str(), "%f,%f,%f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]));
            recording.push_back(v);
        }
    }
    ASSERT_EQ(1400u, recording.size());

    // At 200 Hz every row; at 100 Hz every second row, with the constants applied twice per sample and a
    // window and steady count of 100.
    for (int step : {1, 2}) {
        float rate = 200.0f / step;
        SCOPED_TRACE(rate);
        Input::WiiRemoteFilters filters(rate);
        Reference ref(rate);
        unsigned longestSteady = 0;
        for (size_t row = 0; row < recording.size(); row += step) {
            const std::vector<float>& v = recording[row];
            filters.AddAccelerationSample(Vec(v[1], v[2], v[3]));
            filters.AddAngVelocitySample(Vec(v[4], v[5], v[6]));
            ref.Acc(v[1], v[2], v[3]);
            ref.Gyro(v[4], v[5], v[6]);
            Vec a = filters.GetAccelerometer().GetValue();
            Vec g = filters.GetMotionPlus().GetValue();
            Vec zero = filters.GetAngVelZero();
            for (int i = 0; i < 3; ++i) {
                ASSERT_NEAR(ref.acc[i], a[i], 1e-5) << "row " << row;
                ASSERT_NEAR(ref.gyro[i], g[i], 1e-5) << "row " << row;
                ASSERT_NEAR(ref.zero[i], zero[i], 1e-6) << "row " << row;
            }
            ASSERT_EQ(ref.steady, filters.GetSteadyCounter()) << "row " << row;
            if (ref.steady > longestSteady) longestSteady = ref.steady;
        }
        // The recording exercises the drift correction: the still stretches moved the zero point.
        EXPECT_GT(longestSteady, ref.oneSecond);
        EXPECT_GT(filters.GetAngVelZero().Length(), 0.0f);
    }
}

TEST(WiiRemoteFiltersDeathTest, RateBelowOneIsRefused) {
    EXPECT_EXIT(Input::WiiRemoteFilters filters(0.0f), ::testing::ExitedWithCode(1), "sample rate");
    EXPECT_EXIT(Input::WiiRemoteFilters filters(0.5f), ::testing::ExitedWithCode(1), "sample rate");
    EXPECT_EXIT(Input::WiiRemoteFilters filters(-200.0f), ::testing::ExitedWithCode(1), "sample rate");
    EXPECT_EXIT(Input::WiiRemoteFilters filters(std::nanf("")), ::testing::ExitedWithCode(1), "sample rate");
    // The lowest accepted rate: a one-sample window, constants applied 200 times.
    Input::WiiRemoteFilters slowest(1.0f);
    Settle(slowest);
    for (int i = 0; i < 3; ++i) StillSample(slowest, Vec(0.01f, 0.0f, 0.0f));
    EXPECT_EQ(2u, slowest.GetSteadyCounter());  // the first still sample compares with the settling ones
    EXPECT_GT(slowest.GetAngVelZero().Length(), 0.0f);
    EXPECT_NEAR(1.0f - std::pow(0.95, 200), Input::WiiRemoteFilters::PerSampleConstant(0.05f, 1.0f), 1e-6);
}
