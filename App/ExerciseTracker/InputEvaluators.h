#pragma once
// Movement tests of the choreography. Each reads one tracker variable over a window of video frames
// (inclusive at both ends) and scores it from 0 to 1:
//  - limit: the share of the window's samples inside either of two bands;
//  - peak: excursions from a resting band into a peak band and back;
//  - wave: a swing from the resting band to a peak on one side and on through it to a peak on the other.
// Evaluators are immutable once built: the same one may be scored over several windows in a frame.
#include <string>

#include "App/ExerciseTracker/TrackerHistory.h"
#include "Core/CrossPlat/Util/Types.h"

namespace InputTracker {

// A closed band: v is inside when min <= v <= max.
template <typename T>
struct Interval {
    T min;
    T max;
    bool Contains(T v) const { return min <= v && v <= max; }
};

class IInputEvaluator {
public:
    virtual ~IInputEvaluator() {}
    // The score of the window frameFrom..frameTo; currentFrame is the frame of the history's newest sample.
    // Every sample is read relative to the window's first one (for the relative-rotation variables). A
    // window that ends before it starts scores 0.
    virtual float Evaluate(const TrackerHistory& history, float portionCompleted, u32 currentFrame, u32 frameFrom,
                           u32 frameTo) const = 0;
};

class LimitEvaluator : public IInputEvaluator {
public:
    // A sample passes inside value1 or value2; the share `time` (0 < time <= 1) of passing samples scores
    // 1.0. A `threshold` of 0 or more turns the score into a pass (1.0) or a fail (0.0).
    LimitEvaluator(VarId var, const Interval<float>& value1, const Interval<float>& value2, float time, float threshold,
                   bool debug);
    // Why no test can be built with these settings (a band inverted or not a number, a time outside (0, 1], a
    // pass mark above 1), or empty when one can. The constructor asserts it is empty.
    static std::string Fault(const Interval<float>& value1, const Interval<float>& value2, float time,
                             float threshold);
    float Evaluate(const TrackerHistory& history, float portionCompleted, u32 currentFrame, u32 frameFrom,
                   u32 frameTo) const override;

private:
    struct EvaluationInfo {
        u32 frameFrom;
        u32 frameTo;
        u32 numWithin;
    };
    VarId var_;
    Interval<float> value1_;
    Interval<float> value2_;
    float time_;
    float threshold_;
    [[maybe_unused]] bool debug_;                      // kept from the choreography; the tests do not read it
    [[maybe_unused]] EvaluationInfo firstEvaluation_;  // zeroed, never filled
};

class PeakEvaluator : public IInputEvaluator {
public:
    // `peak` lies entirely above or entirely below `base`; `count` excursions (at least 1) score 1.0.
    PeakEvaluator(VarId var, const Interval<float>& base, const Interval<float>& peak, u32 count, float threshold,
                  bool debug);
    // Why no test can be built with these settings (also a peak band touching the base), or empty; asserted.
    static std::string Fault(const Interval<float>& base, const Interval<float>& peak, u32 count, float threshold);
    float Evaluate(const TrackerHistory& history, float portionCompleted, u32 currentFrame, u32 frameFrom,
                   u32 frameTo) const override;
    // The completed excursions inside the peak band between the samples numBackFrom - 1 and numBackTo; the
    // most extreme completed excursion goes to *p (the base's middle when there was none).
    u32 CountPeaks(const TrackerHistory& history, s32 numBackFrom, s32 numBackTo, float* p) const;

private:
    VarId var_;
    Interval<float> base_;
    Interval<float> peak_;
    u32 count_;
    float threshold_;
    [[maybe_unused]] bool debug_;  // kept from the choreography; the tests do not read it
};

class WaveEvaluator : public IInputEvaluator {
public:
    // `peak1` and `peak2` lie on opposite sides of `base`; `count` half swings (at least 2) score 1.0.
    WaveEvaluator(VarId var, const Interval<float>& base, const Interval<float>& peak1, const Interval<float>& peak2,
                  u32 count, float threshold, bool debug);
    // Why no test can be built with these settings (also peak bands not on both sides of the base), or empty;
    // asserted.
    static std::string Fault(const Interval<float>& base, const Interval<float>& peak1, const Interval<float>& peak2,
                             u32 count, float threshold);
    float Evaluate(const TrackerHistory& history, float portionCompleted, u32 currentFrame, u32 frameFrom,
                   u32 frameTo) const override;
    // The completed half swings; the most extreme peaks reached toward peak1 and peak2 go to *p1 and *p2.
    u32 CountPeaks(const TrackerHistory& history, s32 numBackFrom, s32 numBackTo, float* p1, float* p2) const;

private:
    VarId var_;
    Interval<float> base_;
    Interval<float> peak1_;
    Interval<float> peak2_;
    u32 count_;
    float threshold_;
    [[maybe_unused]] bool debug_;  // kept from the choreography; the tests do not read it
};

}  // namespace InputTracker
