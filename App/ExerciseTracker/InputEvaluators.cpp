/*
 * Scores one stretch of motion history against a test's bands, from 0 to 1. The three kinds of
 * test differ in what they look for: the share of frames spent inside two bands, excursions out of
 * a base band and back, or swings alternating between its two sides. Each walks the window from
 * its oldest frame to its newest through a reader the history supplies for the test's variable,
 * and the evaluators here write nothing back, so one test can be run again over shifted windows.
 * The two counting tests fall back on how near the motion came when no excursion or swing landed
 * in its band. Parameters are checked by the static Fault functions, which the constructors
 * assert, and the scoring arithmetic relies on those checks having passed.
 */
#include "App/ExerciseTracker/InputEvaluators.h"

#include <cstdarg>
#include <cstdio>

#include "Core/CrossPlat/Debug/Assert.h"

namespace InputTracker {

namespace {

// A score passes (1.0) or fails (0.0) against a pass mark of 0 or more; a negative mark keeps it.
float ApplyPassMark(float score, float threshold) {
    // A score of 0.6 becomes 1.0 against a mark of 0.5 and 0.0 against 0.7, while a mark of -1
    // leaves it at 0.6. A mark of 0 is a real mark, which any score of 0 or more passes.
    if (threshold >= 0.0f) return score >= threshold ? 1.0f : 0.0f;
    return score;
}

float Middle(const Interval<float>& band) { return 0.5f * (band.min + band.max); }

// How far an extreme `p` got from the middle of `base` toward the middle of `peak`: 1.0 inside the peak band,
// the fraction of the way otherwise, inverted when it overshoots.
float PeakFraction(float p, const Interval<float>& base, const Interval<float>& peak) {
    if (peak.Contains(p)) return 1.0f;
    const float baseMid = Middle(base);
    // With base -1..1 and peak 4..6 the middles are 0 and 5, so an extreme of 2.5 scores 0.5. The
    // same division works for a peak below the base, since both differences are then negative. It
    // needs the two middles to differ, which holds because Fault refuses bands that touch.
    float score = (p - baseMid) / (0.5f * (peak.max + peak.min) - baseMid);
    // With the same bands an extreme of 10 gives 2.0 and so scores 0.5: twice as far costs as much
    // as half as far.
    if (score > 1.0f) score = 1.0f / score;
    return score;
}

// The band as seen with the values negated.
Interval<float> Mirrored(const Interval<float>& band) { return Interval<float>{-band.max, -band.min}; }

// n of `count` excursions or half swings: all of them score 1.0, fewer their share.
float CountScore(u32 n, u32 count) { return n >= count ? 1.0f : static_cast<float>(n) / static_cast<float>(count); }

float Finish(float score, float portionCompleted, float threshold) {
    // Scaling comes before the pass mark, so the mark judges the scaled score: 0.4 with a portion
    // of 0.5 becomes 0.8 and passes a mark of 0.75. The cap keeps a small portion from lifting the
    // result above 1.
    score /= portionCompleted;
    if (score >= 1.0f) score = 1.0f;
    return ApplyPassMark(score, threshold);
}

// A reason in words, with its numbers.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a longer message to fit the buffer and still terminates it.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

}  // namespace

std::string LimitEvaluator::Fault(const Interval<float>& value1, const Interval<float>& value2, float time,
                                  float threshold) {
    // The conditions here are written as a negated "good" case so that a NaN, which fails every
    // comparison, is refused as well.
    if (!(value1.min <= value1.max)) return Text("Limit test: first band %g..%g is inverted", value1.min, value1.max);
    if (!(value2.min <= value2.max)) return Text("Limit test: second band %g..%g is inverted", value2.min, value2.max);
    // Evaluate divides by the time, so zero must be refused; above 1 even a window entirely inside
    // the bands could not reach the full score.
    if (!(time > 0.0f && time <= 1.0f)) return Text("Limit test: time %g is not in (0, 1]", time);
    // Scores stop at 1, so a higher mark could never be passed. Negative marks are let through
    // because they mean that the raw score is kept.
    if (!(threshold <= 1.0f)) return Text("Limit test: pass mark %g is above 1", threshold);
    return std::string();
}

std::string PeakEvaluator::Fault(const Interval<float>& base, const Interval<float>& peak, u32 count,
                                 float threshold) {
    if (!(base.min <= base.max)) return Text("Peak test: base band %g..%g is inverted", base.min, base.max);
    if (!(peak.min <= peak.max)) return Text("Peak test: peak band %g..%g is inverted", peak.min, peak.max);
    if (count < 1) return Text("Peak test: count %u is below 1", count);
    if (!(threshold <= 1.0f)) return Text("Peak test: pass mark %g is above 1", threshold);
    // Strict separation lets CountPeaks tell the direction of the peak from one comparison, and
    // keeps the divisor in PeakFraction away from zero.
    if (!(peak.min > base.max || peak.max < base.min)) {
        return Text("Peak test: peak band %g..%g touches base %g..%g", peak.min, peak.max, base.min, base.max);
    }
    return std::string();
}

std::string WaveEvaluator::Fault(const Interval<float>& base, const Interval<float>& peak1,
                                 const Interval<float>& peak2, u32 count, float threshold) {
    if (!(base.min <= base.max)) return Text("Wave test: base band %g..%g is inverted", base.min, base.max);
    if (!(peak1.min <= peak1.max)) {
        return Text("Wave test: first peak band %g..%g is inverted", peak1.min, peak1.max);
    }
    if (!(peak2.min <= peak2.max)) {
        return Text("Wave test: second peak band %g..%g is inverted", peak2.min, peak2.max);
    }
    // A wave needs at least one swing to each side of the base.
    if (count < 2) return Text("Wave test: count %u is below 2", count);
    if (!(threshold <= 1.0f)) return Text("Wave test: pass mark %g is above 1", threshold);
    // Either peak band may be the upper one; which one is first decides the direction the counting
    // starts in.
    if (!((peak1.min > base.max && peak2.max < base.min) || (peak1.max < base.min && peak2.min > base.max))) {
        return Text("Wave test: peak bands %g..%g and %g..%g are not on both sides of base %g..%g", peak1.min,
                    peak1.max, peak2.min, peak2.max, base.min, base.max);
    }
    return std::string();
}

LimitEvaluator::LimitEvaluator(VarId var, const Interval<float>& value1, const Interval<float>& value2, float time,
                               float threshold, bool debug)
    : var_(var),
      value1_(value1),
      value2_(value2),
      time_(time),
      threshold_(threshold),
      debug_(debug),
      firstEvaluation_{0, 0, 0} {
    const std::string fault = Fault(value1_, value2_, time_, threshold_);
    QZ_ASSERT_MSG(fault.empty(), "%s", fault.c_str());
}

float LimitEvaluator::Evaluate(const TrackerHistory& history, float /*portionCompleted*/, u32 currentFrame,
                               u32 frameFrom, u32 frameTo) const {
    // Frames are addressed by their distance back from currentFrame: at frame 100 the window
    // 90..99 runs from 10 back to 1. The distances are handed to the reader unsigned, so frameTo
    // must not lie past currentFrame.
    const s32 numBackFrom = static_cast<s32>(currentFrame - frameFrom);
    const s32 numBackTo = static_cast<s32>(currentFrame - frameTo);
    const s32 length = static_cast<s32>(frameTo - frameFrom) + 1;
    // An empty or inverted window has nothing to score (and no share to divide).
    if (length <= 0) return 0.0f;
    const TrackerHistory::VarReader reader = history.GetVarReader(var_);
    u32 numWithin = 0;
    for (s32 numBack = numBackFrom; numBack >= numBackTo; --numBack) {
        const float v = (history.*reader)(static_cast<u32>(numBack), static_cast<u32>(numBackFrom));
        // A value lying in both bands still counts as one frame.
        if (value1_.Contains(v) || value2_.Contains(v)) ++numWithin;
    }
    const float ratioWithin = static_cast<float>(numWithin) / static_cast<float>(length);
    // The time is the share of the window that earns the full score: with 0.8, six frames of ten
    // inside give 0.6 / 0.8 = 0.75, and eight or more give 1.0.
    const float score = ratioWithin >= time_ ? 1.0f : ratioWithin / time_;
    return ApplyPassMark(score, threshold_);
}

PeakEvaluator::PeakEvaluator(VarId var, const Interval<float>& base, const Interval<float>& peak, u32 count,
                             float threshold, bool debug)
    : var_(var), base_(base), peak_(peak), count_(count), threshold_(threshold), debug_(debug) {
    const std::string fault = Fault(base_, peak_, count_, threshold_);
    QZ_ASSERT_MSG(fault.empty(), "%s", fault.c_str());
}

// Counts completed excursions whose highest point lies in the peak band, and puts the furthest
// completed one in *p, in the band or not. With base -1..1 and peak 4..6, the values 0, 3, 5, 2,
// 0.5 after the unread first sample count one peak of 5, closed by the 0.5. An excursion still out
// at the window's end is neither counted nor reported; with none completed *p is the base middle,
// which PeakFraction turns into 0.
u32 PeakEvaluator::CountPeaks(const TrackerHistory& history, s32 numBackFrom, s32 numBackTo, float* p) const {
    // A band below the base is counted as a band above it with every value negated.
    const bool above = peak_.min > base_.max;
    const float sign = above ? 1.0f : -1.0f;
    const Interval<float> base = above ? base_ : Mirrored(base_);
    const Interval<float> peakBand = above ? peak_ : Mirrored(peak_);
    const float baseMid = Middle(base);

    const TrackerHistory::VarReader reader = history.GetVarReader(var_);
    float extreme = baseMid;
    float peak = baseMid;
    bool resting = false;
    u32 count = 0;
    // The window's first sample is not read.
    for (s32 numBack = numBackFrom - 1; numBack >= numBackTo; --numBack) {
        const float v = sign * (history.*reader)(static_cast<u32>(numBack), static_cast<u32>(numBackFrom));
        if (!resting) {
            // A motion already out of the base when the window opens is passed over until it first
            // comes back, so its tail is not taken for a new excursion.
            if (v <= base.max) resting = true;
            continue;
        }
        if (v > peak) peak = v;
        // The first condition keeps movement within the base from closing an excursion that never
        // left it.
        if (peak > base.max && v <= base.max) {
            if (peakBand.Contains(peak)) ++count;
            if (peak > extreme) extreme = peak;
            // Restarting from the base middle lets the next excursion be measured on its own.
            peak = baseMid;
        }
    }
    *p = sign * extreme;
    return count;
}

float PeakEvaluator::Evaluate(const TrackerHistory& history, float portionCompleted, u32 currentFrame, u32 frameFrom,
                              u32 frameTo) const {
    // The difference is taken unsigned and read as signed, so a window of 5..4 gives -1 and scores
    // 0 without touching the history.
    if (static_cast<s32>(frameTo - frameFrom) < 0) return 0.0f;
    const s32 numBackFrom = static_cast<s32>(currentFrame - frameFrom);
    const s32 numBackTo = static_cast<s32>(currentFrame - frameTo);
    float p = 0.0f;
    const u32 n = CountPeaks(history, numBackFrom, numBackTo, &p);
    // Once any peak has landed, the score is its share of the count, so one of two gives 0.5. The
    // distance fraction is used only when none has.
    const bool reached = n >= count_ || (count_ != 1 && n != 0);
    const float score = reached ? CountScore(n, count_) : PeakFraction(p, base_, peak_);
    return Finish(score, portionCompleted, threshold_);
}

WaveEvaluator::WaveEvaluator(VarId var, const Interval<float>& base, const Interval<float>& peak1,
                             const Interval<float>& peak2, u32 count, float threshold, bool debug)
    : var_(var), base_(base), peak1_(peak1), peak2_(peak2), count_(count), threshold_(threshold), debug_(debug) {
    const std::string fault = Fault(base_, peak1_, peak2_, count_, threshold_);
    QZ_ASSERT_MSG(fault.empty(), "%s", fault.c_str());
}

// Follows the motion through three phases: 0 waits for the base or below, 1 tracks a swing up, 2 a
// swing down. With base -1..1 and bands 4..6 and -6..-4, the values 0, 5, 0, -5, 0 after the
// unread first sample count two: the 5 when -5 crosses to the far side, the -5 by the check after
// the loop.
u32 WaveEvaluator::CountPeaks(const TrackerHistory& history, s32 numBackFrom, s32 numBackTo, float* p1,
                              float* p2) const {
    // With the first peak below the base every value is negated, so the first swing always goes up.
    const bool above = peak1_.min >= base_.max;
    const float sign = above ? 1.0f : -1.0f;
    const Interval<float> base = above ? base_ : Mirrored(base_);
    const Interval<float> band1 = above ? peak1_ : Mirrored(peak1_);
    const Interval<float> band2 = above ? peak2_ : Mirrored(peak2_);
    const float baseMid = Middle(base);

    const TrackerHistory::VarReader reader = history.GetVarReader(var_);
    float extreme1 = baseMid;  // the highest completed swing up
    float extreme2 = baseMid;  // the lowest completed swing down
    float peak = baseMid;
    int phase = 0;
    bool wasBackToBase = false;
    u32 count = 0;
    for (s32 numBack = numBackFrom - 1; numBack >= numBackTo; --numBack) {
        const float v = sign * (history.*reader)(static_cast<u32>(numBack), static_cast<u32>(numBackFrom));
        if (phase == 0) {
            if (v <= base.max) {
                peak = v;
                wasBackToBase = false;
                phase = 1;
            }
        } else if (phase == 1) {
            // A new high also withdraws an earlier return to the base, so a swing that dips and
            // then climbs further remains one swing.
            if (v > peak) {
                peak = v;
                wasBackToBase = false;
            } else if (peak > base.max) {
                // Reaching the far edge, not merely the base, ends the swing.
                if (v <= base.min) {
                    // Swung up and on through the base to its far side.
                    if (band1.Contains(peak)) ++count;
                    if (peak > extreme1) extreme1 = peak;
                    // The crossing sample already belongs to the swing down, so it becomes that
                    // swing's first extreme.
                    peak = v;
                    wasBackToBase = false;
                    phase = 2;
                } else if (v <= base.max) {
                    wasBackToBase = true;
                }
            }
        } else {
            if (v < peak) {
                peak = v;
                wasBackToBase = false;
            } else if (peak < base.min) {
                // The mirror image of the upward case: the far edge is now the top of the base.
                if (v >= base.max) {
                    if (band2.Contains(peak)) ++count;
                    if (peak < extreme2) extreme2 = peak;
                    peak = v;
                    wasBackToBase = false;
                    phase = 1;
                } else if (v >= base.min) {
                    wasBackToBase = true;
                }
            }
        }
    }
    // A swing that is back in the base at the end of the window counts.
    if (wasBackToBase) {
        if (phase == 1) {
            if (band1.Contains(peak)) ++count;
            if (peak > extreme1) extreme1 = peak;
        } else if (phase == 2) {
            if (band2.Contains(peak)) ++count;
            if (peak < extreme2) extreme2 = peak;
        }
    }
    *p1 = sign * extreme1;
    *p2 = sign * extreme2;
    return count;
}

float WaveEvaluator::Evaluate(const TrackerHistory& history, float portionCompleted, u32 currentFrame, u32 frameFrom,
                              u32 frameTo) const {
    if (static_cast<s32>(frameTo - frameFrom) < 0) return 0.0f;
    const s32 numBackFrom = static_cast<s32>(currentFrame - frameFrom);
    const s32 numBackTo = static_cast<s32>(currentFrame - frameTo);
    float p1 = 0.0f, p2 = 0.0f;
    const u32 n = CountPeaks(history, numBackFrom, numBackTo, &p1, &p2);
    const bool reached = n >= count_ || (count_ != 1 && n != 0);
    // With no swing in its band, both sides must have come near: halfway on each gives 0.5 * 0.5 =
    // 0.25, and a side with no completed swing leaves its extreme at the base middle and makes the
    // product 0.
    const float score =
        reached ? CountScore(n, count_) : PeakFraction(p1, base_, peak1_) * PeakFraction(p2, base_, peak2_);
    return Finish(score, portionCompleted, threshold_);
}

}  // namespace InputTracker
