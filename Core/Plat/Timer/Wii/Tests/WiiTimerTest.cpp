#include <gtest/gtest.h>

#include <limits>

#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/OS.h"
#include "Core/Plat/Timer/Wii/WiiStopwatch.h"
#include "Core/Plat/Timer/Wii/WiiTimer.h"

using namespace QZCore::Timer;

namespace {

class WiiTimerTest : public ::testing::Test {
protected:
    void SetUp() override { Host::SetClockVirtual(true); }
    static void Advance(double seconds) { Host::AdvanceClock(static_cast<int64_t>(seconds * OS_TIMER_CLOCK)); }

    WiiTimer timer_;
};

TEST_F(WiiTimerTest, LocalTimeCountsSecondsFrom2001) {
    Host::SetLocalTimeSeconds(Host::CalendarSeconds(2001, 1, 1, 0, 0, 0));
    EXPECT_EQ(0, timer_.GetLocalTime());
    Advance(86400);
    EXPECT_EQ(86400, timer_.GetLocalTime());
}

TEST_F(WiiTimerTest, SleepOnTheMainThreadTakesItsTimeAndNegativeTimesDoNotSleep) {
    OSTime before = OSGetTime();
    timer_.Sleep(0.5);
    EXPECT_EQ(before + OS_TIMER_CLOCK / 2, OSGetTime());
    for (double none : {-1.0, 0.0, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        timer_.Sleep(none);
    }
    EXPECT_EQ(before + OS_TIMER_CLOCK / 2, OSGetTime());
}

TEST_F(WiiTimerTest, StopwatchAddsUpItsRunningPeriodsUntilReset) {
    IStopwatch* stopwatch = timer_.CreateStopwatch();
    stopwatch->Stop();
    EXPECT_EQ(0.0, stopwatch->GetTime());
    stopwatch->Start();
    Advance(2);
    stopwatch->Stop();
    Advance(5);
    EXPECT_DOUBLE_EQ(2.0, stopwatch->GetTime());
    stopwatch->Start();
    Advance(1);
    EXPECT_DOUBLE_EQ(3.0, stopwatch->GetTime());
    stopwatch->Reset();
    Advance(0.25);
    EXPECT_DOUBLE_EQ(0.25, stopwatch->GetTime());
    stopwatch->Stop();
    stopwatch->Reset();
    Advance(1);
    EXPECT_EQ(0.0, stopwatch->GetTime());  // reset keeps a stopped stopwatch stopped
    timer_.DestroyStopwatch(stopwatch);
    timer_.DestroyStopwatch(nullptr);
}

}  // namespace

#include "Core/CrossPlat/Timer/DateTime.h"
#include "Core/CrossPlat/Timer/Stopwatch.h"

TEST(EngineStopwatch, FollowsThePlatformStopwatchAndKnowsWhetherItRuns) {
    QZCore::Timer::WiiTimer timer;
    QZCore::Timer::Stopwatch watch(timer);
    EXPECT_FALSE(watch.IsRunning());
    watch.Start();
    EXPECT_TRUE(watch.IsRunning());
    timer.Sleep(0.5);  // the main thread's sleep moves the virtual clock
    EXPECT_NEAR(0.5, watch.GetTime(), 0.01);
    watch.Stop();
    EXPECT_FALSE(watch.IsRunning());
    QZCore::Timer::DateTime now(timer, QZCore::Timer::DateTime::SOURCE_LOCAL_TIME);
    EXPECT_EQ(timer.GetLocalTime(), now.GetTicks());
}
