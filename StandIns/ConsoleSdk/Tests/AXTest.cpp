// The audio stand-in's mixer: which voices each frame mixes, whatever was done to them between two frames
// or in the frame's own callback (started, stopped, started again, freed and taken again, ended by
// themselves); and when and where the frames run as they fall due on the console clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "ConsoleSdk/AX.h"
#include "ConsoleSdk/AXHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSArena.h"
#include "ConsoleSdk/OSInternal.h"
#include "ConsoleSdk/Tests/UseStack.h"

namespace {

std::function<void()> gInCallback;
void FrameCallback() {
    if (gInCallback) gInCallback();
}

class AXTest : public ::testing::Test {
protected:
    void SetUp() override {
        Host::SetClockVirtual(true);
        AXHost::SetManualFrames(true);  // frames are mixed here, one at a time
        AXInit();
        AXRegisterCallback(FrameCallback);
        samples_ = static_cast<int16_t*>(OSGetMEM1ArenaLo());
        AXHost::StartCapture();
    }
    void TearDown() override {
        gInCallback = nullptr;
        AXHost::StopCapture();
        AXHost::TakeCapture();
        AXHost::TakeCaptureOutputs();
        AXQuit();
        AXHost::SetManualFrames(false);
    }

    // A voice of `count` samples that all hold `value` (or `step` times their place), at unity gain into the
    // left TV output only; stopped.
    AXVoice* Voice(int16_t value, uint32_t count, bool loop, int16_t step = 0) {
        AXVoice* v = AXAcquireVoice(1, nullptr, nullptr);
        EXPECT_NE(nullptr, v);
        for (uint32_t i = 0; i < count; ++i) samples_[used_ + i] = static_cast<int16_t>(value + step * i);
        const uint32_t start = OSCachedToPhysical(samples_ + used_) / 2;
        used_ += count;
        const AXVoiceAddr addr = {static_cast<uint16_t>(loop ? 1 : 0), AX_FORMAT_PCM16, start, start + count - 1,
                                  start};
        AXSetVoiceAddr(v, &addr);
        const AXVoiceVe ve = {32768, 0};
        AXSetVoiceVe(v, &ve);
        AXVoiceMix mix = {};
        mix.gain[AX_OUT_L] = 32768;
        mix.flags = AX_MIX_ON(AX_OUT_L);
        AXSetVoiceMix(v, &mix);
        return v;
    }

    // One frame: its left output.
    std::vector<int> Left() {
        AXHost::MixFramesHere(1);
        const std::vector<int16_t> outputs = AXHost::TakeCaptureOutputs();  // L, R, S, RS per sample
        EXPECT_EQ(4u * AX_SAMPLES_PER_FRAME, outputs.size());
        std::vector<int> left;
        for (size_t i = 0; i < outputs.size(); i += 4) left.push_back(outputs[i]);
        return left;
    }
    // One frame: its left output's first and last samples.
    std::pair<int, int> Frame() {
        const std::vector<int> left = Left();
        return left.size() == AX_SAMPLES_PER_FRAME ? std::make_pair(left.front(), left.back()) : std::make_pair(-1, -1);
    }

    int16_t* samples_ = nullptr;
    uint32_t used_ = 0;
};

TEST_F(AXTest, EachFrameMixesTheVoicesRunningWhenItsCallbackReturns) {
    // Voices of 1000, 100 (both looping) and 10 (150 samples, then it stops at its last one): a frame's left
    // output is the sum of the voices that play in it.
    AXVoice* a = Voice(1000, 500, true);
    AXVoice* b = Voice(100, 500, true);
    AXVoice* c = Voice(10, 150, false);
    const uint32_t cStart = c->addr.loopStart;
    auto restart = [](AXVoice* v) {
        AXSetVoiceCurrentAddr(v, v->addr.loopStart);
        AXSetVoiceState(v, AX_VOICE_RUN);
    };
    struct Step {
        const char* what;
        std::function<void()> before, inCallback;  // between the frames, and in the frame's callback
        int first, last;                           // the frame's first and last left samples
    };
    const std::function<void()> none;
    const Step steps[] = {
        {"started between frames", [&] { AXSetVoiceState(a, AX_VOICE_RUN); }, none, 1000, 1000},
        {"started in the callback", none, [&] { AXSetVoiceState(b, AX_VOICE_RUN); }, 1100, 1100},
        {"stopped and started again in one callback", none,
         [&] {
             AXSetVoiceState(a, AX_VOICE_STOP);
             AXSetVoiceState(a, AX_VOICE_RUN);
         },
         1100, 1100},
        {"stopped between frames", [&] { AXSetVoiceState(b, AX_VOICE_STOP); }, none, 1000, 1000},
        {"started again a frame after it stopped", none, [&] { AXSetVoiceState(b, AX_VOICE_RUN); }, 1100, 1100},
        {"freed, its voice taken again and started in one callback", none,
         [&] {
             AXFreeVoice(b);
             b = Voice(100, 500, true);
             AXSetVoiceState(b, AX_VOICE_RUN);
         },
         1100, 1100},
        {"stopped in the callback", none, [&] { AXSetVoiceState(a, AX_VOICE_STOP); }, 100, 100},
        {"a short voice started", [&] { restart(c); }, none, 110, 110},
        {"the short voice ends at its 150th sample", none, none, 110, 100},
        {"the short voice stays stopped", none, none, 100, 100},
        {"the short voice started again", none, [&] { restart(c); }, 110, 110},
        {"freed between frames; the short voice ends again", [&] { AXFreeVoice(b); }, none, 10, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.before) s.before();
        gInCallback = s.inCallback;
        EXPECT_EQ(std::make_pair(s.first, s.last), Frame());
    }
    EXPECT_EQ(static_cast<uint32_t>(AX_VOICE_STOP), c->state);
    EXPECT_EQ(cStart + 149, c->addr.current);  // held at its last sample
}

// A voice read at 1.5 input samples per output sample, a ramp of 10 per sample: each output sample lies on the
// ramp, halfway between two input samples every other time, up to the voice's end, where its last sample
// has none after it to lean towards.
TEST_F(AXTest, TheConverterInterpolatesUpToTheVoicesLastSample) {
    AXVoice* v = Voice(0, 200, false, 10);
    AXSetVoiceSrcType(v, AX_SRC_TYPE_1);
    AXSetVoiceSrcRatio(v, 1.5f);
    AXSetVoiceState(v, AX_VOICE_RUN);
    std::vector<int> expected;
    for (int j = 0; j < 2 * AX_SAMPLES_PER_FRAME; ++j) expected.push_back(j <= 132 ? 15 * j : (j == 133 ? 1990 : 0));
    std::vector<int> played = Left();
    const std::vector<int> second = Left();
    played.insert(played.end(), second.begin(), second.end());
    EXPECT_EQ(expected, played);
    EXPECT_EQ(static_cast<uint32_t>(AX_VOICE_STOP), v->state);
}

// The remote outputs: each frame's 96 samples become 18, each the mean of its share, kept in a ring of 1024 a
// reader takes them from in order; frames beyond the ring's end go on at its start, for the writer and the
// reader alike.
TEST_F(AXTest, RemoteOutputsCarryEachFramesMeansAcrossTheRingsEnd) {
    AXVoice* v = Voice(0, 4096, true, 3);  // sample i holds 3 i (wrapped to 16 bits)
    AXVoiceRmtMix rmt = {};
    rmt.gain[0] = 32768;
    rmt.flags = AX_MIX_ON(0);
    AXSetVoiceRmtMix(v, &rmt);
    AXSetVoiceRmtOn(v, 1);
    AXSetVoiceState(v, AX_VOICE_RUN);
    AXRmtAdvancePtr(AXRmtGetSamplesLeft());
    uint32_t input = 0;  // the voice's next sample
    for (int frame = 0; frame < 120; ++frame) {
        AXHost::MixFramesHere(1);
        // Every second frame is read in two parts, the first of 7.
        const uint32_t parts[2] = {frame % 2 ? 7u : 18u, frame % 2 ? 11u : 0u};
        std::vector<int16_t> got;
        for (uint32_t part : parts) {
            int16_t buffer[18] = {};
            ASSERT_EQ(part, AXRmtGetSamples(0, buffer, part)) << "frame " << frame;
            ASSERT_EQ(part, AXRmtAdvancePtr(part));
            got.insert(got.end(), buffer, buffer + part);
        }
        for (int j = 0; j < AX_RMT_SAMPLES_PER_FRAME; ++j) {
            const int from = j * AX_SAMPLES_PER_FRAME / AX_RMT_SAMPLES_PER_FRAME;
            const int to = (j + 1) * AX_SAMPLES_PER_FRAME / AX_RMT_SAMPLES_PER_FRAME;
            int sum = 0;
            for (int i = from; i < to; ++i) sum += static_cast<int16_t>(3 * ((input + i) % 4096));
            ASSERT_EQ(sum / (to - from), got[j]) << "frame " << frame << " sample " << j;
        }
        input += AX_SAMPLES_PER_FRAME;
    }
    EXPECT_EQ(0u, AXRmtGetSamplesLeft());
}

// The frames as they fall due on the console clock: the DSP's interrupts, every 3 ms from AXInit on.
class AXFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Host::SetClockVirtual(true);
        AXInit();
        AXRegisterCallback(FrameCallback);
        start_ = OSGetTime();
    }
    void TearDown() override {
        gInCallback = nullptr;
        AXQuit();
        Host::SetClockVirtual(true);
    }

    OSTime start_ = 0;
};

// What happened when: a letter and the console milliseconds since the test started ('?' off the millisecond).
struct Log {
    OSTime start;
    std::string text;
    void Add(char what) {
        const OSTime t = OSGetTime() - start;
        text += what;
        text += t % OSMillisecondsToTicks(1) == 0 ? std::to_string(t / OSMillisecondsToTicks(1)) : "?";
        text += ' ';
    }
};

// The frames fall due as the clock's alarms do: at their times, in order with the game's alarms (the earlier
// armed first at the same time) and before the threads due at the same time run. They run where the clock
// moves, on the thread that moves it (here a console thread of 16 KiB whose sleeps move it), and on the
// interrupt stack: the frame's callback uses far more stack than that thread has.
TEST_F(AXFramesTest, FramesFallDueInOrderWithTheGamesThreadsAndAlarms) {
    static Log log;
    log = Log{start_, ""};
    static std::vector<pid_t> frameHosts;
    static bool allOnTheInterruptStack;
    frameHosts.clear();
    allOnTheInterruptStack = true;
    gInCallback = [] {
        const char here = 0;
        allOnTheInterruptStack = allOnTheInterruptStack && &here >= OSStandIn::InterruptStackLow() &&
                                 &here < OSStandIn::InterruptStackHigh();
        UseStack(192 * 1024);
        frameHosts.push_back(gettid());
        log.Add('f');
    };
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetPeriodicAlarm(&alarm, start_ + OSMillisecondsToTicks(5), OSMillisecondsToTicks(5),
                       [](OSAlarm*, OSContext*) { log.Add('a'); });
    static pid_t threadHost;
    std::vector<uint8_t> stack(16 * 1024);
    OSThread thread;
    ASSERT_TRUE(OSCreateThread(
        &thread,
        [](void*) -> void* {
            threadHost = gettid();
            for (int i = 0; i < 6; ++i) {
                OSSleepTicks(OSMillisecondsToTicks(4));
                log.Add('t');
            }
            return nullptr;
        },
        nullptr, stack.data() + stack.size(), static_cast<uint32_t>(stack.size()), 16, 0));
    OSResumeThread(&thread);
    OSJoinThread(&thread, nullptr);  // the main thread waits meanwhile
    OSCancelAlarm(&alarm);
    gInCallback = nullptr;
    EXPECT_EQ("f3 t4 a5 f6 t8 f9 a10 f12 t12 f15 a15 t16 f18 a20 t20 f21 f24 t24 ", log.text);
    EXPECT_TRUE(allOnTheInterruptStack);
    ASSERT_EQ(8u, frameHosts.size());
    for (pid_t host : frameHosts) EXPECT_EQ(threadHost, host) << "the frames run where the clock moves";
}

// Work that falls due runs at interrupt time and never waits: a frame whose callback waits on the clock stops
// the program, naming the frame's callback.
TEST(AXFramesDeathTest, AFrameThatWaitsOnTheClockStopsTheProgramNamingItself) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(60);  // a frame that waits would hang the run: the host's alarm signal ends it instead
            Host::SetClockVirtual(true);
            AXInit();
            AXRegisterCallback([] { OSSleepTicks(1); });
            OSSleepTicks(OSMillisecondsToTicks(10));
        },
        ::testing::ExitedWithCode(1),
        "AX's audio frame callback \\(code at 0x[0-9a-f]+\\) called OSSleepTicks at interrupt time");
}

// The clock turns real while frames are due: those held back by disabled interrupts come when they are
// enabled and the next ones in real time (delivered by a host thread), then on the virtual clock again at their
// times. An alarm's handler that turns the clock real while the virtual clock moves leaves the frames going,
// and the sleep that moved the clock ends in real time.
TEST_F(AXFramesTest, FramesGoOnWhenTheClockTurnsRealWhileTheyAreDue) {
    uint64_t before = AXHost::FramesMixed();
    {
        OSStandIn::InterruptsOff off;
        Host::AdvanceClock(10 * AXHost::FrameTicks());
        EXPECT_EQ(before, AXHost::FramesMixed()) << "due, held back while interrupts are disabled";
        Host::SetClockVirtual(false);
    }
    EXPECT_GE(AXHost::FramesMixed(), before + 10);
    before = AXHost::FramesMixed();
    AXHost::StepFrames(3);
    EXPECT_GE(AXHost::FramesMixed(), before + 3);

    Host::SetClockVirtual(true);
    AXHost::StepFrames(1);
    before = AXHost::FramesMixed();
    const int64_t ticks = Host::ClockTicks();
    AXHost::StepFrames(2);
    EXPECT_EQ(before + 2, AXHost::FramesMixed());
    EXPECT_EQ(ticks + 2 * AXHost::FrameTicks(), Host::ClockTicks());

    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAlarm(&alarm, AXHost::FrameTicks() / 2, [](OSAlarm*, OSContext*) { Host::SetClockVirtual(false); });
    const OSTime asleep = OSGetTime();
    OSSleepTicks(4 * AXHost::FrameTicks());
    EXPECT_FALSE(Host::ClockIsVirtual());
    EXPECT_GE(OSGetTime(), asleep + 4 * AXHost::FrameTicks());
    before = AXHost::FramesMixed();
    AXHost::StepFrames(3);
    EXPECT_GE(AXHost::FramesMixed(), before + 3);
}

}  // namespace
