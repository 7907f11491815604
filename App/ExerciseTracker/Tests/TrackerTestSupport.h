#pragma once
// Choreography records, tags and a remote for the tracker tests.
#include <functional>
#include <string>
#include <vector>

#include "App/VornProjects/VornProjectData.h"
#include "tools/dancereplay/ReplayRemote.h"

namespace TrackerTest {

// A limit test on `var` over frames frame..frame + length - 1, passing inside lo..hi; the raw share is
// its score (no pass mark) unless `threshold` says otherwise.
inline VornProjects::Evaluator Limit(s32 frame, s32 length, InputTracker::VarId var = InputTracker::VAR_ACCX,
                                     float lo = 0.5f, float hi = 1.5f) {
    VornProjects::Evaluator e;
    e.frame = frame;
    e.length = length;
    e.type = VornProjects::ET_LIMIT;
    e.combine = VornProjects::COMBINE_SUM;
    e.limits[0] = VornProjects::EvaluatorInterval{lo, hi};
    e.thresholdTest = -1.0f;
    e.weight = 1.0f;
    e.var = var;
    e.evClass = VornProjects::CLASS_CONTROL;
    return e;
}

inline VornProjects::Evaluator With(VornProjects::Evaluator e, std::function<void(VornProjects::Evaluator&)> change) {
    change(e);
    return e;
}

inline std::vector<VornProjects::Tag> Tags(const std::vector<std::pair<s32, std::string>>& list) {
    std::vector<VornProjects::Tag> tags;
    for (const auto& t : list) {
        VornProjects::Tag tag;
        tag.frame = t.first;
        tag.name = t.second;
        tags.push_back(tag);
    }
    return tags;
}

// A remote that answers what the test sets; MotionPlus only while `motionPlus` is on.
class FakeRemote : public DanceReplay::ReplayRemote {
public:
    void Set(float ax, float ay, float az, float wx = 0, float wy = 0, float wz = 0) {
        DanceReplay::Reading r;
        r.present = true;
        r.motionPlus = motionPlus;
        const float values[6] = {ax, ay, az, wx, wy, wz};
        for (int i = 0; i < 3; ++i) {
            r.accel[i] = values[i];
            r.angvel[i] = values[i + 3];
        }
        SetReading(r);
    }
    bool motionPlus = true;
};

}  // namespace TrackerTest
