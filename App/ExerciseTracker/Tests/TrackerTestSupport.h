#pragma once
// Choreography records, tags and a remote for the tracker tests.
#include <functional>
#include <string>
#include <vector>

#include "App/VornProjects/VornProjectData.h"
#include "Core/CrossPlat/Input/Accelerometer.h"
#include "Core/CrossPlat/Input/Gyroscope.h"
#include "Core/CrossPlat/Input/IWiiRemote.h"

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
class FakeRemote : public QZCore::Input::IWiiRemote {
public:
    FakeRemote() : accelerometer_(8.0f) {}
    void Set(float ax, float ay, float az, float wx = 0, float wy = 0, float wz = 0) {
        accelerometer_.SetValue(QZCore::Math::Vector3<float>(ax, ay, az));
        gyroscope_.SetValue(QZCore::Math::Vector3<float>(wx, wy, wz));
    }
    bool motionPlus = true;

    const QZCore::Input::DigitalStick* GetDPad() const override { return &dPad_; }
    const QZCore::Input::IButton* GetButtonA() const override { return &button_; }
    const QZCore::Input::IButton* GetButtonB() const override { return &button_; }
    const QZCore::Input::IButton* GetButton1() const override { return &button_; }
    const QZCore::Input::IButton* GetButton2() const override { return &button_; }
    const QZCore::Input::IButton* GetButtonMinus() const override { return &button_; }
    const QZCore::Input::IButton* GetButtonPlus() const override { return &button_; }
    const QZCore::Input::IAccelerometer* GetAccelerometer() const override { return &accelerometer_; }
    const QZCore::Input::IGyroscope* GetMotionPlus() const override { return motionPlus ? &gyroscope_ : nullptr; }
    void StartMotionPlusCalibration() override {}
    bool IsMotionPlusCalibrated() const override { return true; }
    const QZCore::Input::IHandHeldPointer* GetPointer() const override { return nullptr; }
    bool IsExtensionConnected() const override { return false; }
    const QZCore::Input::INunchuk* GetNunchuk() const override { return nullptr; }
    void Rumble(float, float) override {}
    bool IsBatteryLow() const override { return false; }
    void Disconnect() override {}
    void createMaskNow() override {}

private:
    QZCore::Input::DigitalStick dPad_;
    QZCore::Input::DigitalButton button_;
    QZCore::Input::Accelerometer accelerometer_;
    QZCore::Input::Gyroscope gyroscope_;
};

}  // namespace TrackerTest
