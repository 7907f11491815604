#include <gtest/gtest.h>

#include "ConsoleSdk/GXHost.h"
#include "Core/CrossPlat/Thread/Tests/FakeScheduler.h"
#include "Core/Plat/Metrics/Wii/GXMetrics.h"
#include "Core/Plat/Timer/Wii/WiiTimer.h"

using QZCore::Metrics::GXMetrics;
using QZCore::Metrics::Metrics;

namespace {

class GXMetricsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare exact call counts, so calls left from an earlier test must not remain.
        GXHost::Reset();
        Metrics::Init(timer_, scheduler_);
    }
    void TearDown() override { Metrics::Shutdown(); }

    QZCore::Timer::WiiTimer timer_;
    FakeScheduler scheduler_;
};

TEST_F(GXMetricsTest, WithNoCountersChosenInitCreatesNothingAndTheCountersStayOff) {
    GXMetrics::Init();
    EXPECT_EQ(0u, GXMetrics::GetNumCreated());
    EXPECT_EQ(0u, Metrics::GetNumRegistered());
    EXPECT_EQ(1, GXHost::CountCalls("GXSetGPMetric"));
    EXPECT_EQ(1, GXHost::CountCalls("GXClearGPMetric"));
    // Every frame clears the counters, so each reading covers one frame.
    for (int i = 0; i < 4; ++i) GXMetrics::UpdateCounters();
    // One clear from Init plus one from each of the four frames.
    EXPECT_EQ(5, GXHost::CountCalls("GXClearGPMetric"));
    GXMetrics::Shutdown();
    EXPECT_EQ(0u, Metrics::GetNumRegistered());
}

TEST_F(GXMetricsTest, CountersHaveTheirNamesAndUnits) {
    EXPECT_STREQ("XF_WAIT_IN", GXMetrics::CounterName(0, GX_PERF0_XF_WAIT_IN));
    EXPECT_TRUE(GXMetrics::CountsCycles(0, GX_PERF0_XF_WAIT_IN));
    EXPECT_STREQ("P0 CLOCKS", GXMetrics::CounterName(0, GX_PERF0_CLOCKS));
    EXPECT_FALSE(GXMetrics::CountsCycles(0, GX_PERF0_CLOCKS));
    EXPECT_STREQ("TX_MEMSTALL", GXMetrics::CounterName(1, GX_PERF1_TX_MEMSTALL));
    EXPECT_TRUE(GXMetrics::CountsCycles(1, GX_PERF1_TX_MEMSTALL));
    EXPECT_STREQ("P1 CLOCKS", GXMetrics::CounterName(1, GX_PERF1_CLOCKS));
    // Valid counters that have no table entry give an empty name rather than an error.
    EXPECT_STREQ("", GXMetrics::CounterName(0, GX_PERF0_CLIP_VTX));
    EXPECT_STREQ("", GXMetrics::CounterName(1, GX_PERF1_TC_MISS));

    // Built directly, as Init would create none here. With no sample added the average is 0, which
    // shows the two formats: one decimal and a percent sign, or a whole number.
    GXMetrics cycles(0, GX_PERF0_XF_LIT_CLKS, GX_PERF1_NONE);
    EXPECT_STREQ("XF_LIT_CLKS: 0.0%", cycles.GetText());
    GXMetrics count(1, GX_PERF0_NONE, GX_PERF1_VERTICES);
    EXPECT_STREQ("VERTICES: 0", count.GetText());
}

}  // namespace
