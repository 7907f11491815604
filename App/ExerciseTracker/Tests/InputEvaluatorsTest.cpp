// The limit, peak and wave tests over hand-made motion histories.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "App/ExerciseTracker/InputEvaluators.h"

namespace {

using InputTracker::Interval;
using InputTracker::LimitEvaluator;
using InputTracker::PeakEvaluator;
using InputTracker::TrackerHistory;
using InputTracker::WaveEvaluator;
using Vec3 = QZCore::Math::Vector3<float>;

// A history whose ACCX at frame f (from 1) is values[f - 1]; the newest sample is frame values.size().
struct History {
    // No frame number is passed in: each AddInputs call makes the next sample, so the order of the
    // values is the order of the frames. Only the x reading varies, the other arguments are the
    // same for each sample.
    explicit History(const std::vector<float>& values) : h(60.0f, 25.0f, 0.0f) {
        for (float v : values) {
            h.AddInputs(Vec3(v, 0, 1), Vec3(0, 0, 0), 0.0f, QZCore::Math::Vector2<float>(0, 0), Vec3(0, 0, 0), nullptr,
                        0, nullptr);
        }
        last = static_cast<u32>(values.size());
    }
    TrackerHistory h;
    // Passed to Evaluate as the newest frame, from which the window's frames are located in the
    // history. It has to match the number of samples added, or the window would fall on other
    // samples.
    u32 last;
};

const Interval<float> kIn{0.5f, 1.5f};
// Lies far from kIn, so a reading such as 10.5 can count only through the second band.
const Interval<float> kOther{10.0f, 11.0f};

// The share of frames inside is divided by the time wanted, and a pass mark then turns the result
// into 1 or 0. A mark of -1 leaves the share as it is.
TEST(InputEvaluatorsTest, LimitTestScoresTheShareInsideEitherBand) {
    // Frames 1..10: seven inside the first band or the second.
    History h({1, 1, 0, 1, 10.5f, 1, 0, 1, 0, 1});
    struct Case {
        // With seven of ten frames inside, time 0.875 gives 0.7 / 0.875 = 0.8. The last row shows
        // that a share equal to the pass mark passes.
        float time, threshold, score;
    } cases[] = {{1.0f, -1.0f, 0.7f}, {1.0f, 0.5f, 1.0f},    {1.0f, 0.8f, 0.0f},
                 {0.7f, -1.0f, 1.0f}, {0.875f, -1.0f, 0.8f}, {1.0f, 0.7f, 1.0f}};
    for (const Case& c : cases) {
        LimitEvaluator limit(InputTracker::VAR_ACCX, kIn, kOther, c.time, c.threshold, false);
        EXPECT_FLOAT_EQ(c.score, limit.Evaluate(h.h, 1.0f, h.last, 1, 10)) << c.time << " " << c.threshold;
    }
    LimitEvaluator limit(InputTracker::VAR_ACCX, kIn, kIn, 1.0f, -1.0f, false);
    EXPECT_FLOAT_EQ(0.6f, limit.Evaluate(h.h, 1.0f, h.last, 1, 10));  // 10.5 is outside now
    EXPECT_FLOAT_EQ(1.0f, limit.Evaluate(h.h, 1.0f, h.last, 10, 10));
    // Frames 7..10 read 0, 1, 0, 1, both ends included, so two of four are inside.
    EXPECT_FLOAT_EQ(0.5f, limit.Evaluate(h.h, 1.0f, h.last, 7, 10));
    // Frames before the first sample read zeros.
    History young({1, 1});
    // 0xFFFFFFFE is -2 in unsigned arithmetic, so the window runs over -2, -1, 0 and 1. Only frame
    // 1 holds a reading inside the band: 1 of 4.
    EXPECT_FLOAT_EQ(0.25f, limit.Evaluate(young.h, 1.0f, 2, 0xFFFFFFFEu, 1));
}

TEST(InputEvaluatorsTest, AnEmptyOrInvertedWindowScoresZero) {
    History h({1, 1, 1, 1});
    LimitEvaluator limit(InputTracker::VAR_ACCX, kIn, kIn, 1.0f, -1.0f, false);
    // A share of 0 equals this pass mark, yet a window without frames must still score 0 and not
    // count as passed.
    LimitEvaluator passMark(InputTracker::VAR_ACCX, kIn, kIn, 1.0f, 0.0f, false);
    PeakEvaluator peak(InputTracker::VAR_ACCX, Interval<float>{-0.2f, 0.2f}, Interval<float>{1.0f, 1.5f}, 1, 0.0f,
                       false);
    WaveEvaluator wave(InputTracker::VAR_ACCX, Interval<float>{-0.2f, 0.2f}, Interval<float>{1.0f, 1.5f},
                       Interval<float>{-1.5f, -1.0f}, 2, 0.0f, false);
    // With the end at frame 2, a start at 3 gives a window of no frames and a start at 4 an
    // inverted one. Dividing by a length of 0 could give NaN, hence the separate check for it.
    for (u32 from : {4u, 3u}) {
        for (const InputTracker::IInputEvaluator* e :
             std::vector<const InputTracker::IInputEvaluator*>{&limit, &passMark, &peak, &wave}) {
            const float score = e->Evaluate(h.h, 1.0f, h.last, from, 2);
            EXPECT_FALSE(std::isnan(score));
            EXPECT_EQ(0.0f, score) << from;
        }
    }
}

TEST(InputEvaluatorsTest, PeakTestExcursionsIntoTheBandAndBack) {
    const Interval<float> base{-0.2f, 0.2f};
    const Interval<float> peakBand{1.0f, 1.5f};
    struct Case {
        std::vector<float> values;
        float score;
        // The furthest reading of the excursion, not scaled to the band; 0 when no excursion came
        // back to the base.
        float p;
    } cases[] = {
        {{0, 0, 0.5f, 1.2f, 0.8f, 0.1f}, 1.0f, 1.2f},  // into the band and back
        {{0, 0, 0.3f, 0.5f, 0.1f, 0}, 0.4f, 0.5f},     // (0.5 - 0) / (1.25 - 0)
        {{0, 0, 1.0f, 2.5f, 1.0f, 0}, 0.5f, 2.5f},     // overshoot: 1 / 2.0
        {{0, 0, 0.5f, 1.2f, 1.2f, 0.9f}, 0.0f, 0.0f},  // not back by the end
        {{0, 0, 0, 0, 0, 0}, 0.0f, 0.0f},
        {{0.9f, 1.2f, 0.1f, 0.3f, 0.4f, 0.0f}, 0.32f, 0.4f},  // the first rest comes at 0.1: only 0.4 counts
    };
    for (const Case& c : cases) {
        History h(c.values);
        PeakEvaluator peak(InputTracker::VAR_ACCX, base, peakBand, 1, -1.0f, false);
        // The failure message names the row by its fourth value, so each row needs at least four.
        EXPECT_FLOAT_EQ(c.score, peak.Evaluate(h.h, 1.0f, h.last, 1, h.last)) << c.values[3];
        // A value that no row expects: it shows that CountPeaks writes its result even when it
        // finds no excursion, where 0 is expected.
        float p = -7.0f;
        // These bounds count back from the newest sample: with six samples, 5 is frame 1 and 0 is
        // frame 6, the same window that Evaluate gets above.
        peak.CountPeaks(h.h, static_cast<s32>(h.last - 1), 0, &p);
        EXPECT_FLOAT_EQ(c.p, p);
    }
    // A band below the base is mirrored.
    History low({0, 0, -0.6f, -1.3f, -0.1f, 0});
    PeakEvaluator down(InputTracker::VAR_ACCX, base, Interval<float>{-1.5f, -1.0f}, 1, -1.0f, false);
    EXPECT_FLOAT_EQ(1.0f, down.Evaluate(low.h, 1.0f, low.last, 1, low.last));
    // The middle of this band is -2.5, so the -1.3 reached falls short of it and earns 1.3 / 2.5 =
    // 0.52.
    PeakEvaluator downShort(InputTracker::VAR_ACCX, base, Interval<float>{-3.0f, -2.0f}, 1, -1.0f, false);
    EXPECT_FLOAT_EQ(1.3f / 2.5f, downShort.Evaluate(low.h, 1.0f, low.last, 1, low.last));
    // Two excursions wanted, one made: half; the pass mark turns it into a fail.
    History once({0, 0, 1.2f, 0});
    EXPECT_FLOAT_EQ(
        0.5f, PeakEvaluator(InputTracker::VAR_ACCX, base, peakBand, 2, -1.0f, false).Evaluate(once.h, 1, 4, 1, 4));
    EXPECT_FLOAT_EQ(0.0f,
                    PeakEvaluator(InputTracker::VAR_ACCX, base, peakBand, 2, 0.6f, false).Evaluate(once.h, 1, 4, 1, 4));
}

TEST(InputEvaluatorsTest, PeakAndWaveTestsNeverReadTheWindowsFirstFrame) {
    // Frame 2 rests, frame 3 peaks, frame 4 rests: from frame 1 the excursion is seen whole; from frame 2
    // the rest at frame 2 is not read, so the test never starts waiting for an excursion.
    History h({0, 0, 1.2f, 0});
    PeakEvaluator peak(InputTracker::VAR_ACCX, Interval<float>{-0.2f, 0.2f}, Interval<float>{1.0f, 1.5f}, 1, -1.0f,
                       false);
    EXPECT_FLOAT_EQ(1.0f, peak.Evaluate(h.h, 1.0f, 4, 1, 4));
    EXPECT_FLOAT_EQ(0.0f, peak.Evaluate(h.h, 1.0f, 4, 2, 4));
    // Frame 1 alone (the first frame is not read): nothing.
    History one({1.2f});
    EXPECT_FLOAT_EQ(0.0f, peak.Evaluate(one.h, 1.0f, 1, 1, 1));

    History w({0, 0, 1.2f, -1.2f, 0});
    WaveEvaluator wave(InputTracker::VAR_ACCX, Interval<float>{-0.2f, 0.2f}, Interval<float>{1.0f, 1.5f},
                       Interval<float>{-1.5f, -1.0f}, 2, -1.0f, false);
    EXPECT_FLOAT_EQ(1.0f, wave.Evaluate(w.h, 1.0f, 5, 1, 5));
    // Starting at frame 2, the first reading is already 1.2. The only rest comes at frame 5, after
    // both swings, so neither of them counts.
    EXPECT_FLOAT_EQ(0.0f, wave.Evaluate(w.h, 1.0f, 5, 2, 5));
}

// Two half swings are wanted, so each one counted is worth 0.5. The return need not have a sample
// inside the base: in the third row the readings go from 0.3 to -0.5, straight across -0.2..0.2,
// and the first half still counts.
TEST(InputEvaluatorsTest, WaveTestFullAndHalfSwings) {
    const Interval<float> base{-0.2f, 0.2f};
    const Interval<float> up{1.0f, 1.5f};
    const Interval<float> down{-1.5f, -1.0f};
    struct Case {
        const char* what;
        std::vector<float> values;
        float score;
        u32 count;
    } cases[] = {
        {"full swing, back in the base", {0, 0, 0.6f, 1.2f, 0.3f, -0.5f, -1.3f, -0.6f, 0.3f}, 1.0f, 2},
        {"full swing ending inside the base", {0, 0, 1.2f, -0.5f, -1.3f, -0.6f, 0.0f}, 1.0f, 2},
        {"only the first half", {0, 0, 0.6f, 1.2f, 0.3f, -0.5f, -0.6f, -0.5f}, 0.5f, 1},
        {"first half back to the base only", {0, 0, 1.2f, 0.1f}, 0.5f, 1},
        {"swing up not back", {0, 0, 1.2f, 1.3f}, 0.0f, 0},
        // No completed half swing: the product of how far each side got (nothing recorded: 0).
        {"nothing", {0, 0, 0.1f, 0, -0.1f}, 0.0f, 0},
        {"second half too short", {0, 0, 1.2f, -0.5f, -0.6f, 0.3f}, 0.5f, 1},
    };
    for (const Case& c : cases) {
        History h(c.values);
        WaveEvaluator wave(InputTracker::VAR_ACCX, base, up, down, 2, -1.0f, false);
        EXPECT_FLOAT_EQ(c.score, wave.Evaluate(h.h, 1.0f, h.last, 1, h.last)) << c.what;
        float p1 = 0, p2 = 0;
        EXPECT_EQ(c.count, wave.CountPeaks(h.h, static_cast<s32>(h.last - 1), 0, &p1, &p2)) << c.what;
    }
    // Both sides reached short of their bands, neither counted: s1 x s2 from the recorded extremes.
    History shortSwings({0, 0, 0.5f, -0.5f, 0.5f, -0.5f, 0});
    // The bands' middles are 2.5 and -2.5, so extremes of 0.5 and -0.5 each get 0.5 / 2.5 = 0.2 of
    // the way. The product makes both sides matter: one side left at 0 would bring the score to 0.
    WaveEvaluator far(InputTracker::VAR_ACCX, base, Interval<float>{2.0f, 3.0f}, Interval<float>{-3.0f, -2.0f}, 2,
                      -1.0f, false);
    float p1 = 0, p2 = 0;
    EXPECT_EQ(0u, far.CountPeaks(shortSwings.h, 6, 0, &p1, &p2));
    EXPECT_FLOAT_EQ(0.5f, p1);
    EXPECT_FLOAT_EQ(-0.5f, p2);
    EXPECT_FLOAT_EQ(0.2f * 0.2f, far.Evaluate(shortSwings.h, 1.0f, 7, 1, 7));
    // The first peak below the base: mirrored.
    History mirrored({0, 0, -1.2f, 1.2f, 0});
    WaveEvaluator downFirst(InputTracker::VAR_ACCX, base, down, up, 2, -1.0f, false);
    EXPECT_FLOAT_EQ(1.0f, downFirst.Evaluate(mirrored.h, 1.0f, 5, 1, 5));
    // The same motion with the up band first: no down swing follows the 1.2, so at most one of the
    // two halves counts, and 0.5 misses the pass mark of 0.6.
    EXPECT_FLOAT_EQ(
        0.0f,
        WaveEvaluator(InputTracker::VAR_ACCX, base, up, down, 2, 0.6f, false).Evaluate(mirrored.h, 1.0f, 5, 1, 5));
}

// EXPECT_DEATH runs each constructor in a child process and matches the text against what it
// prints to stderr. Each call has one bad argument among good ones, so the message shows which
// check stopped it.
TEST(InputEvaluatorsDeathTest, BadBandsCountsTimesAndPassMarksStopTheProgram) {
    const Interval<float> base{-0.2f, 0.2f};
    const Interval<float> up{1.0f, 1.5f};
    const Interval<float> down{-1.5f, -1.0f};
    const Interval<float> inverted{1.0f, 0.5f};
    const InputTracker::VarId x = InputTracker::VAR_ACCX;
    EXPECT_DEATH(LimitEvaluator(x, inverted, up, 1.0f, -1, false), "inverted");
    EXPECT_DEATH(LimitEvaluator(x, up, inverted, 1.0f, -1, false), "inverted");
    // The share is divided by the time, so 0 cannot be taken; the next line refuses a time above
    // 1, more than the whole window.
    EXPECT_DEATH(LimitEvaluator(x, up, up, 0.0f, -1, false), "time");
    EXPECT_DEATH(LimitEvaluator(x, up, up, 1.5f, -1, false), "time");
    EXPECT_DEATH(LimitEvaluator(x, up, up, 1.0f, 1.5f, false), "pass mark");
    EXPECT_DEATH(PeakEvaluator(x, inverted, up, 1, -1, false), "inverted");
    EXPECT_DEATH(PeakEvaluator(x, base, inverted, 1, -1, false), "inverted");
    EXPECT_DEATH(PeakEvaluator(x, base, up, 0, -1, false), "count");
    EXPECT_DEATH(PeakEvaluator(x, base, up, 1, 2.0f, false), "pass mark");
    // The base ends at 0.2 and the band starts there: sharing a single edge is enough to be
    // refused, as one reading could then be both rest and peak.
    EXPECT_DEATH(PeakEvaluator(x, base, Interval<float>{0.2f, 1.0f}, 1, -1, false), "touches");
    // A peak test takes a count of 1, but a wave test needs at least 2, one half swing to each
    // side.
    EXPECT_DEATH(WaveEvaluator(x, base, up, down, 1, -1, false), "count");
    EXPECT_DEATH(WaveEvaluator(x, base, up, up, 2, -1, false), "both sides");
    // An up band that only touches the base fails the same check as two bands on one side.
    EXPECT_DEATH(WaveEvaluator(x, base, Interval<float>{0.2f, 1.0f}, down, 2, -1, false), "both sides");
    EXPECT_DEATH(WaveEvaluator(x, base, up, inverted, 2, -1, false), "inverted");
    EXPECT_DEATH(WaveEvaluator(x, base, up, down, 2, 1.1f, false), "pass mark");
}

}  // namespace
