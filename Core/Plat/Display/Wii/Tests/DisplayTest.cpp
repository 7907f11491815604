#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/SC.h"
#include "ConsoleSdk/VI.h"
#include "Core/CrossPlat/Display/GPFenceManager.h"
#include "Core/CrossPlat/Metrics/Metrics.h"
#include "Core/Plat/Display/Wii/Tests/FakeScheduler.h"
#include "Core/Plat/Display/Wii/WiiDisplayDevices.h"
#include "Core/Plat/Thread/Wii/WiiScheduler.h"
#include "Core/Plat/Timer/Wii/WiiTimer.h"

using namespace QZCore::Display;

namespace {

// The start-up settings the game's main sets.
WiiDisplayConfig GameConfig() {
    WiiDisplayConfig c;
    c.supportedVideoModes = WiiDisplayConfig::NTSC | WiiDisplayConfig::PROGRESSIVE | WiiDisplayConfig::WIDESCREEN;
    c.efbSize = WiiDisplayConfig::EFB_640x456_OR_640x528;
    c.efbFormat = WiiDisplayConfig::EFB_RGBA6_Z24;
    c.gxFifoSize = 0x140000;
    return c;
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
        GXHost::Reset();
        VIHost::Reset();
        SCHost::SetAspectRatio(SC_ASPECT_RATIO_4x3);
        SCHost::SetEuRgb60Mode(0);
    }
    void TearDown() override {
        SCHost::SetAspectRatio(-1);
        SCHost::SetEuRgb60Mode(-1);
        VIHost::Reset();
    }
    ClockFakeScheduler scheduler;
};

struct ModeCase {
    const char* name;
    uint32_t tvFormat;
    uint32_t scanMode;
    int aspect;
    int euRgb60;
    uint32_t supported;
    VITVMode tvMode;
    uint32_t height;
    uint16_t xfbHeight;
    uint16_t viWidth, viX, viY;
    float refresh;
    float pixelAspect;
    float safeX, safeY, safeW, safeH;
};

const uint32_t kAll = 0x1F;

TEST_F(DisplayTest, VideoModeChoiceGivesTheFrameBufferGeometry) {
    const ModeCase cases[] = {
        {"ntsc 4:3", VI_NTSC, VI_INTERLACE, 0, 0, 0x19, VI_TVMODE_NTSC_INT, 456, 456, 670, 25, 12, 59.94006f, 0.9517f,
         29.77f, 34.08f, 580.47f, 387.84f},
        {"ntsc 16:9", VI_NTSC, VI_INTERLACE, 1, 0, 0x19, VI_TVMODE_NTSC_INT, 456, 456, 686, 17, 12, 59.94006f, 1.2704f,
         27.80f, 19.20f, 584.40f, 417.60f},
        {"ntsc progressive", VI_NTSC, VI_PROGRESSIVE, 0, 0, 0x19, VI_TVMODE_NTSC_PROG, 456, 456, 670, 25, 12, 59.94006f,
         0.9517f, 29.77f, 34.08f, 580.47f, 387.84f},
        {"ntsc progressive unsupported", VI_NTSC, VI_PROGRESSIVE, 0, 0, 0x11, VI_TVMODE_NTSC_INT, 456, 456, 670, 25, 12,
         59.94006f, 0.9517f, 29.77f, 34.08f, 580.47f, 387.84f},
        {"pal 50 Hz", VI_PAL, VI_INTERLACE, 0, 0, kAll, VI_TVMODE_PAL_INT, 528, 542, 666, 27, 16, 50.0f,
         1.0909091f * (666.0f / 640.0f) / (542.0f / 528.0f), 0, 0, 0, 0},
        {"pal with eurgb60", VI_PAL, VI_INTERLACE, 0, 1, kAll, VI_TVMODE_EURGB60_INT, 456, 456, 670, 25, 12, 59.94006f,
         0.9517f, 29.77f, 34.08f, 580.47f, 387.84f},
        {"pal eurgb60 without pal60 support", VI_EURGB60, VI_INTERLACE, 0, 1, 0x3, VI_TVMODE_PAL_INT, 528, 542, 666, 27,
         16, 50.0f, 1.0909091f * (666.0f / 640.0f) / (542.0f / 528.0f), 0, 0, 0, 0},
        {"pal progressive", VI_PAL, VI_PROGRESSIVE, 1, 0, kAll, VI_TVMODE_EURGB60_PROG, 456, 456, 686, 17, 12,
         59.94006f, 1.2704f, 27.80f, 19.20f, 584.40f, 417.60f},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        VIHost::SetTvFormat(c.tvFormat);
        VIHost::SetScanMode(c.scanMode);
        SCHost::SetAspectRatio(c.aspect);
        SCHost::SetEuRgb60Mode(c.euRgb60);
        WiiDisplayConfig config = GameConfig();
        config.supportedVideoModes = c.supported;
        WiiDevice device(config, scheduler);
        const GXRenderModeObj& mode = device.GetRenderMode();
        EXPECT_EQ(mode.viTVmode, c.tvMode);
        EXPECT_EQ(device.GetWidth(), 640u);
        EXPECT_EQ(device.GetHeight(), c.height);
        EXPECT_EQ(mode.xfbHeight, c.xfbHeight);
        EXPECT_EQ(mode.viHeight, c.xfbHeight);
        EXPECT_EQ(mode.viWidth, c.viWidth);
        EXPECT_EQ(mode.viXOrigin, c.viX);
        EXPECT_EQ(mode.viYOrigin, c.viY);
        EXPECT_FLOAT_EQ(device.GetRefreshRate(), c.refresh);
        EXPECT_NEAR(device.GetPixelAspect(), c.pixelAspect, 1e-4);
        EXPECT_EQ(device.IsWidescreen(), c.aspect == 1);
        if (c.safeW > 0) {
            const auto safe = device.GetSafeArea();
            EXPECT_NEAR(safe.x, c.safeX, 0.01);
            EXPECT_NEAR(safe.y, c.safeY, 0.01);
            EXPECT_NEAR(safe.width, c.safeW, 0.01);
            EXPECT_NEAR(safe.height, c.safeH, 0.01);
        }
        EXPECT_EQ(device.GetFrameBuffer()->GetFrameBufferSize(), 640u * c.xfbHeight * 2u);
        EXPECT_TRUE(VIHost::IsConfigured());
        EXPECT_EQ(VIHost::ConfiguredMode().viWidth, c.viWidth);
    }
}

TEST_F(DisplayTest, GameSettingsOnNtscUseTheGivenFifoAndFrameBufferSizes) {
    WiiDevice device(GameConfig(), scheduler);
    EXPECT_EQ(device.GetFrameBuffer()->GetFrameBufferSize(), 583680u);
    EXPECT_EQ(GXGetCPUFifo()->size, 0x140000u);
    EXPECT_EQ(GXHost::GetState().pixelFmt, GX_PF_RGBA6_Z24);
    EXPECT_EQ(device.GetReferenceHeight(), 456u);
}

TEST_F(DisplayTest, UnsupportedTvFormatIsFatal) {
    EXPECT_DEATH(
        {
            VIHost::SetTvFormat(VI_MPAL);
            WiiDevice device(GameConfig(), scheduler);
        },
        "Unsupported TV format");
    EXPECT_DEATH(
        {
            VIHost::SetTvFormat(VI_PAL);
            WiiDevice device(GameConfig(), scheduler);  // the game supports NTSC only
        },
        "not supported");
}

TEST_F(DisplayTest, PresentPacesAtOneToThreeRetraces) {
    WiiDevice device(GameConfig(), scheduler);
    const float period = 1.0f / 59.94006f;
    const struct {
        int retraces;
        float frames;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {6, 3}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retraces);
        VIHost::StepRetraces(c.retraces);
        device.Present();
        EXPECT_FLOAT_EQ(device.GetDeltaT(), c.frames * period);
    }
    // A frame presented with no retrace since the last waits for exactly one: the virtual clock leaps to
    // it as soon as every thread waits, however busy the host.
    for (int i = 0; i < 20; ++i) {
        const uint32_t before = VIGetRetraceCount();
        device.Present();
        EXPECT_EQ(before + 1, VIGetRetraceCount());
        EXPECT_FLOAT_EQ(device.GetDeltaT(), period);
    }
}

// Remembers the frame times it was updated with.
class FrameTimeMetric : public QZCore::Metrics::Metrics {
public:
    void Update(float dt) override { times.push_back(dt); }
    const char* GetText() const override { return nullptr; }
    std::vector<float> times;
};

TEST_F(DisplayTest, EachPresentUpdatesTheMetricsWithOneRetracePeriod) {
    QZCore::Timer::WiiTimer timer;
    QZCore::Metrics::Metrics::Init(timer, scheduler);
    FrameTimeMetric metric;
    QZCore::Metrics::Metrics::Register(metric);
    {
        WiiDisplayDevices devices(GameConfig(), scheduler);
        for (int retraces : {1, 3}) {
            VIHost::StepRetraces(retraces);
            devices.Tick();
        }
    }
    // The swap rate over the refresh rate, however many retraces the frame took.
    ASSERT_EQ(2u, metric.times.size());
    EXPECT_FLOAT_EQ(1.0f / 59.94006f, metric.times[0]);
    EXPECT_FLOAT_EQ(1.0f / 59.94006f, metric.times[1]);
    QZCore::Metrics::Metrics::Unregister(metric);
    QZCore::Metrics::Metrics::Shutdown();
}

TEST_F(DisplayTest, FirstFrameShownIsTheClearedBufferZero) {
    GXHost::SetRasterize(true);
    WiiDevice device(GameConfig(), scheduler);
    FrameBuffer* fb = device.GetFrameBuffer();
    std::memset(fb->GetFrameBuffer(0), 0x7F, fb->GetFrameBufferSize());
    VIHost::StepRetraces(1);  // releases the start-up copy into buffer 0
    device.Present();
    VIHost::StepRetraces(1);
    EXPECT_EQ(VIHost::ShownFrameBuffer(), fb->GetFrameBuffer(0));
    EXPECT_FALSE(VIHost::IsBlack());
    EXPECT_EQ(GXHost::XfbPixel(fb->GetFrameBuffer(0), 100, 100), 0x000000u);
    EXPECT_EQ(fb->GetCurrentFrameBufferIndex(), 1);
    // The next Present shows buffer 1, which received the first frame's copy.
    device.Present();
    VIHost::StepRetraces(1);
    EXPECT_EQ(VIHost::ShownFrameBuffer(), fb->GetFrameBuffer(1));
    GXHost::SetRasterize(false);
}

TEST_F(DisplayTest, FrameCopyWaitsForTheRetraceAfterPresent) {
    WiiDevice device(GameConfig(), scheduler);
    VIHost::StepRetraces(1);
    device.Present();
    // The copy queued by Present is held at the breakpoint until the next retrace.
    std::vector<GXHost::DisplayCopy> copies = GXHost::DisplayCopies();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_TRUE(copies[0].executed);
    EXPECT_FALSE(copies[1].executed);
    EXPECT_TRUE(GXHost::HeldAtBreakpoint());
    VIHost::StepRetraces(1);
    copies = GXHost::DisplayCopies();
    EXPECT_TRUE(copies[1].executed);
    EXPECT_EQ(copies[1].dest, device.GetFrameBuffer()->GetFrameBuffer(1));
}

class RecordingCallback : public IGPSyncQueue::IGPSyncQueueCallback {
public:
    explicit RecordingCallback(std::vector<int>* log, int tag) : log_(log), tag_(tag) {}
    void Execute(u32 param) override { log_->push_back(tag_ * 1000 + static_cast<int>(param)); }

private:
    std::vector<int>* log_;
    int tag_;
};

TEST_F(DisplayTest, SyncCallbacksAndFencesFireInOrder) {
    std::vector<char> fifo(0x10000);
    GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    WiiGPSyncQueue queue(scheduler);
    std::vector<int> log;
    RecordingCallback a(&log, 1), b(&log, 2);
    // Hold the processor so that the order is decided by the command stream alone.
    void *readPtr, *writePtr;
    GXGetFifoPtrs(GXGetCPUFifo(), &readPtr, &writePtr);
    GXEnableBreakPt(writePtr);
    queue.AddCallback(a, 7);
    queue.AddCallbackLite(b, 8);
    queue.AddCallback(a, 9);
    GXFlush();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(WiiGPSyncQueue::PendingCount(), 3u);
    GXDisableBreakPt();
    EXPECT_EQ(log, (std::vector<int>{1007, 2008, 1009}));
    EXPECT_EQ(WiiGPSyncQueue::PendingCount(), 0u);

    GPFenceManager fences(&queue, nullptr);
    const u32 first = fences.SetFence();
    const u32 second = fences.SetFence();
    GXFlush();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    EXPECT_EQ(fences.GetLastProcessedId(), 2u);
    fences.WaitFence(second);  // passed: returns at once
}

TEST_F(DisplayTest, RemovedCallbackNeverRuns) {
    std::vector<char> fifo(0x10000);
    GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    WiiGPSyncQueue queue(scheduler);
    std::vector<int> log;
    RecordingCallback a(&log, 1), b(&log, 2);
    void *readPtr, *writePtr;
    GXGetFifoPtrs(GXGetCPUFifo(), &readPtr, &writePtr);
    GXEnableBreakPt(writePtr);
    queue.AddCallback(a, 1);
    queue.AddCallback(b, 2);
    EXPECT_TRUE(queue.RemoveCallback(a));
    EXPECT_FALSE(queue.RemoveCallback(a));
    GXDisableBreakPt();
    EXPECT_EQ(log, (std::vector<int>{2002}));
}

TEST_F(DisplayTest, FullSyncRingIsFatalNotOverwritten) {
    EXPECT_DEATH(
        {
            std::vector<char> fifo(0x100000);
            GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
            WiiGPSyncQueue queue(scheduler);
            std::vector<int> log;
            RecordingCallback a(&log, 1);
            void* writePtr = nullptr;
            GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &writePtr);
            GXEnableBreakPt(writePtr);
            for (u32 i = 0; i < WiiGPSyncQueue::kRingSize; ++i) queue.AddCallback(a, i);
        },
        "GPU sync queue full");
}

TEST_F(DisplayTest, FifoOverflowAtTheBreakpointIsFatal) {
    WiiDisplayConfig config = GameConfig();
    config.gxFifoSize = 0x10000;
    EXPECT_DEATH(
        {
            WiiDisplayDevices devices(config, scheduler);
            WiiDisplayDevices::ValidityChecks();  // fine so far
            for (int i = 0; i < 8000; ++i) GXSetCullMode(GX_CULL_NONE);
            GXFlush();
            WiiDisplayDevices::ValidityChecks();
        },
        "FIFO overflow");
}

TEST_F(DisplayTest, TheSchedulerTickRunsTheDisplayChecks) {
    WiiDisplayConfig config = GameConfig();
    config.gxFifoSize = 0x10000;
    EXPECT_DEATH(
        {
            WiiDisplayDevices devices(config, scheduler);
            for (int i = 0; i < 8000; ++i) GXSetCullMode(GX_CULL_NONE);
            GXFlush();
            QZCore::Thread::WiiScheduler ticking;
            // Bounded, so a missing check fails the test instead of hanging it.
            for (int i = 0; i < 5000; ++i) OSSleepTicks(OSMillisecondsToTicks(1));
        },
        "FIFO overflow");
    // Gone with the display.
    { WiiDisplayDevices devices(GameConfig(), scheduler); }
    WiiDisplayDevices::ValidityChecks();
}

// A queue whose processor passes each fence only when someone waits for it.
class SteppingQueue : public IGPSyncQueue {
public:
    struct Token : IToken {
        void Signal() override {}
    };
    void AddCallback(IGPSyncQueueCallback& cb, u32 param) override { pending.push_back({&cb, param}); }
    void AddCallbackLite(IGPSyncQueueCallback& cb, u32 param) override { AddCallback(cb, param); }
    bool RemoveCallback(IGPSyncQueueCallback&) override {
        bool any = !pending.empty();
        pending.clear();
        return any;
    }
    u32 GetCurrentFrame() const override { return frame; }
    IToken* CreateToken() const override { return new Token(); }
    void DestroyToken(IToken* t) const override { delete t; }
    void WaitOnToken(IToken*) const override {
        ++waits;
        auto* self = const_cast<SteppingQueue*>(this);
        if (!self->pending.empty()) {
            auto p = self->pending.front();
            self->pending.erase(self->pending.begin());
            p.first->Execute(p.second);
        }
    }
    std::vector<std::pair<IGPSyncQueueCallback*, u32>> pending;
    u32 frame = 0;
    mutable int waits = 0;
};

TEST(GPFenceManagerTest, WaitsUntilTheFenceIsPassedAcrossWrapAround) {
    SteppingQueue queue;
    GPFenceManager fences(&queue, nullptr);
    fences.Execute(0xFFFFFFF0u);  // the processor's last fence, just below the wrap
    queue.AddCallback(fences, 0xFFFFFFFFu);
    queue.AddCallback(fences, 3u);
    fences.WaitFence(3u);  // a wrapped number still counts as later
    EXPECT_EQ(fences.GetLastProcessedId(), 3u);
    EXPECT_EQ(queue.waits, 2);
    fences.WaitFence(0xFFFFFFF8u);  // earlier than 3 across the wrap: no wait
    EXPECT_EQ(queue.waits, 2);
}

TEST(GPFenceManagerTest, WithoutQueueDoesNothing) {
    GPFenceManager fences(nullptr, nullptr);
    EXPECT_EQ(fences.SetFence(), 0u);
    EXPECT_EQ(fences.SetFence(), 0u);
    fences.WaitFence(5);
}

TEST(GPFenceManagerTest, NewFrameRecordsTheLastAssignedFence) {
    SteppingQueue queue;
    GPFenceManager fences(&queue, nullptr);
    fences.SetFence();
    fences.SetFence();
    EXPECT_EQ(fences.GetMaxAchievableId(), 0u);
    queue.frame = 1;
    fences.SetFence();
    EXPECT_EQ(fences.GetMaxAchievableId(), 2u);
}

}  // namespace
