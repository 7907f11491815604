/*
 * Tests the metrics registry and the stopwatch metric without real time passing. ManualTimer hands
 * out stopwatches that add a period chosen by the test at each Stop, so shares of a frame come out
 * as exact, known figures. LoggingMetric records who was updated and with what frame time, which
 * exposes the registry's order and its handling of duplicates. The fixture wraps each test in Init
 * and Shutdown; the death test at the end runs without it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/CrossPlat/Display/GPFenceManager.h"
#include "Core/CrossPlat/Metrics/Metrics.h"
#include "Core/CrossPlat/Metrics/StopwatchMetrics.h"
#include "Core/CrossPlat/Thread/Tests/FakeScheduler.h"
#include "Core/CrossPlat/Timer/ITimer.h"

using QZCore::Metrics::Metrics;
using QZCore::Metrics::StopwatchMetrics;

namespace {

// A stopwatch whose running periods last whatever the test says.
class ManualStopwatch : public QZCore::Timer::IStopwatch {
public:
    explicit ManualStopwatch(double* periodSeconds) : period_(periodSeconds) {}
    void Start() override { running_ = true; }
    void Stop() override {
        // The period is read here and not at Start, so the value the test has set by now is what
        // counts. A Stop without a Start adds nothing.
        if (running_) time_ += *period_;
        running_ = false;
    }
    void Reset() override { time_ = 0.0; }
    double GetTime() const override { return time_; }

private:
    double* period_;
    bool running_ = false;
    double time_ = 0.0;
};

class ManualTimer : public QZCore::Timer::ITimer {
public:
    s64 GetLocalTime() const override { return 0; }
    void Sleep(double) const override {}
    QZCore::Timer::IStopwatch* CreateStopwatch() const override {
        // The stopwatch keeps the address of `period`, so later changes reach stopwatches that
        // already exist. The cast is needed because this method is const; the timer must outlive
        // its stopwatches.
        return new ManualStopwatch(const_cast<double*>(&period));
    }
    void DestroyStopwatch(QZCore::Timer::IStopwatch* stopwatch) const override { delete stopwatch; }

    double period = 0.0;
};

// Records its updates into a shared log.
class LoggingMetric : public Metrics {
public:
    LoggingMetric(int id, std::vector<std::pair<int, float>>* log) : id_(id), log_(log) {}
    void Update(float dt) override { log_->push_back({id_, dt}); }
    const char* GetText() const override { return nullptr; }

private:
    int id_;
    std::vector<std::pair<int, float>>* log_;
};

class MetricsTest : public ::testing::Test {
protected:
    void SetUp() override { Metrics::Init(timer_, scheduler_); }
    void TearDown() override { Metrics::Shutdown(); }

    // Runs frames of frameSeconds in which one section of sectionSeconds is timed.
    void RunFrames(StopwatchMetrics& metric, int frames, double sectionSeconds, float frameSeconds) {
        // Every stopwatch of this timer shares the period, and it stays set after the call.
        timer_.period = sectionSeconds;
        for (int i = 0; i < frames; ++i) {
            metric.Start();
            metric.Stop();
            metric.Update(frameSeconds);
        }
    }

    ManualTimer timer_;
    FakeScheduler scheduler_;
};

TEST_F(MetricsTest, HalfOfEveryFrameOverTheWholeWindowReadsFiftyPercent) {
    StopwatchMetrics metric("Fence", 30);
    // 0.00835 / 0.0167 is one half, and 30 frames replace every zero the window of 30 started
    // with.
    RunFrames(metric, 30, 0.00835, 0.0167f);
    ASSERT_NE(nullptr, metric.GetText());
    EXPECT_STREQ("Fence: 50.0%", metric.GetText());
}

TEST_F(MetricsTest, TheAverageStartsFromZeroesAndForgetsOldFrames) {
    StopwatchMetrics metric("Work", 4);
    // One busy frame of four: a quarter of the window.
    RunFrames(metric, 1, 0.01, 0.01f);
    // One sample of 1.0 and three initial zeroes average to 0.25.
    EXPECT_NEAR(0.25f, metric.GetAverageShare(), 1e-6f);
    // Four idle frames push it out of the window.
    RunFrames(metric, 4, 0.0, 0.01f);
    EXPECT_NEAR(0.0f, metric.GetAverageShare(), 1e-6f);
    EXPECT_EQ(nullptr, metric.GetText());
}

TEST_F(MetricsTest, SectionsOfOneFrameAddUpAndTheStopwatchRestartsEachFrame) {
    StopwatchMetrics metric("Sections", 1);
    timer_.period = 0.002;
    for (int i = 0; i < 3; ++i) {
        metric.Start();
        metric.Stop();
    }
    metric.Update(0.01f);
    // Three sections of 0.002 s make 0.006 s, which is 0.6 of the 0.01 s frame.
    EXPECT_NEAR(0.6f, metric.GetAverageShare(), 1e-5f);
    metric.Update(0.01f);  // nothing timed since the last update
    EXPECT_NEAR(0.0f, metric.GetAverageShare(), 1e-6f);
}

TEST_F(MetricsTest, TextAppearsOnlyAboveFiveHundredthsOfAPercent) {
    struct Case {
        double section;
        const char* text;
    };
    // With a frame of one second the section length is the share itself: 0.0004 is 0.04 percent
    // and stays hidden, while 0.0006 is 0.06 percent and is printed rounded as 0.1%.
    const Case cases[] = {{0.0, nullptr}, {0.0004, nullptr}, {0.0006, "T: 0.1%"}, {0.25, "T: 25.0%"}};
    for (const Case& c : cases) {
        StopwatchMetrics metric("T", 1);
        RunFrames(metric, 1, c.section, 1.0f);
        if (c.text)
            EXPECT_STREQ(c.text, metric.GetText()) << c.section;
        else
            EXPECT_EQ(nullptr, metric.GetText()) << c.section;
    }
}

TEST_F(MetricsTest, UpdateAllRunsTheRegisteredMetricsInOrderUnderTheMutex) {
    std::vector<std::pair<int, float>> log;
    LoggingMetric a(1, &log), b(2, &log), c(3, &log);
    Metrics::Register(a);
    Metrics::Register(b);
    Metrics::Register(c);
    // Taking out the middle entry shows that the others keep their order.
    Metrics::Unregister(b);
    Metrics::UpdateAllMetrics(0.5f);
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(1, log[0].first);
    EXPECT_EQ(3, log[1].first);
    EXPECT_EQ(0.5f, log[0].second);
    // A depth of zero shows that every registry call gave the mutex back.
    EXPECT_EQ(0, scheduler_.lastMutex->Depth());
    // The metrics live on this test's stack, so they leave the registry before they are destroyed.
    Metrics::Unregister(a);
    Metrics::Unregister(c);
}

TEST_F(MetricsTest, UnregisteringRemovesOneEntryAndIgnoresStrangers) {
    std::vector<std::pair<int, float>> log;
    LoggingMetric a(1, &log), stranger(9, &log);
    Metrics::Register(a);
    // The second call adds a second entry for the same metric, and each Unregister below removes
    // just one.
    Metrics::Register(a);
    Metrics::Unregister(stranger);
    EXPECT_EQ(2u, Metrics::GetNumRegistered());
    Metrics::Unregister(a);
    EXPECT_EQ(1u, Metrics::GetNumRegistered());
    Metrics::UpdateAllMetrics(1.0f);
    // One entry is left, so the metric is updated once.
    EXPECT_EQ(1u, log.size());
    Metrics::Unregister(a);
    EXPECT_EQ(0u, Metrics::GetNumRegistered());
}

TEST_F(MetricsTest, TheRegistryHoldsTheTimerWhileInitialised) {
    EXPECT_EQ(&timer_, Metrics::GetTimer());
    // The single reference is the one Init took; the fixture's own member does not count as one.
    EXPECT_EQ(1u, timer_.GetRefCount());
    Metrics::Shutdown();
    EXPECT_EQ(nullptr, Metrics::GetTimer());
    EXPECT_EQ(0u, timer_.GetRefCount());
    EXPECT_FALSE(Metrics::IsInitialised());
    // Before Init the per-frame calls do nothing.
    Metrics::UpdateAllMetrics(1.0f);
    // The registry can be built again after a Shutdown; TearDown takes down this second one.
    Metrics::Init(timer_, scheduler_);
}

TEST_F(MetricsTest, ANamedFenceManagerRegistersItsWaitMetricForItsLifetime) {
    {
        QZCore::Display::GPFenceManager named(nullptr, "GPFence");
        ASSERT_NE(nullptr, named.GetWaitMetric());
        EXPECT_EQ("GPFence", named.GetWaitMetric()->GetName());
        EXPECT_EQ(1u, Metrics::GetNumRegistered());
        // Without a name the manager makes no wait metric, so the count stays at 1.
        QZCore::Display::GPFenceManager anonymous(nullptr, nullptr);
        EXPECT_EQ(nullptr, anonymous.GetWaitMetric());
        EXPECT_EQ(1u, Metrics::GetNumRegistered());
    }
    // Leaving the scope destroyed the named manager, which removed its metric from the registry.
    EXPECT_EQ(0u, Metrics::GetNumRegistered());
}

TEST(MetricsDeathTest, RegisteringBeforeInitIsFatal) {
    std::vector<std::pair<int, float>> log;
    LoggingMetric a(1, &log);
    // EXPECT_DEATH runs the statement in a child process, so the abort does not end the test run.
    EXPECT_DEATH(Metrics::Register(a), "before the metrics are initialised");
}

}  // namespace
