#pragma once
#include <atomic>

#include "ConsoleSdk/KPAD.h"
#include "Core/CrossPlat/Input/IBalanceBoard.h"
#include "Core/CrossPlat/Math/RunningAverage.h"
#include "Core/CrossPlat/Timer/ITimer.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Input {

// The Balance Board on channel 3: four corner loads, an approximate weight with the centre of balance, and
// a timed measurement of one accurate, corrected body weight.
class WiiBalanceBoardKPAD : public IBalanceBoard {
public:
    enum Defectivity { DEFECT_UNKNOWN = 0, IS_DEFECTIVE = 1, NOT_DEFECTIVE = 2 };
    static constexpr u32 kChannel = 3;
    static constexpr u32 kCalibratedCount = 30;
    static constexpr u32 kBatteryLowCount = 4;
    static constexpr u32 kAverageSamples = 120;

    explicit WiiBalanceBoardKPAD(const Timer::ITimer& timer);
    ~WiiBalanceBoardKPAD() override;
    WiiBalanceBoardKPAD(const WiiBalanceBoardKPAD&) = delete;
    WiiBalanceBoardKPAD& operator=(const WiiBalanceBoardKPAD&) = delete;

    bool IsBatteryLow() const override { return batteryLowCount_ >= kBatteryLowCount; }
    void Calibrate() override;
    bool IsCalibrated() const override { return calibratedCount_ >= kCalibratedCount; }
    ErrorCode GetAccurateWeight(float* weight) const override;
    ErrorCode GetApproxWeightAndCoB(float* weight, Math::Vector2<float>* centre) const override;

    bool IsConnected() const { return isConnected_.load(); }
    // Driver callbacks; the calibration they ask for runs on the next Tick.
    void Connected();
    void Disconnected() { isConnected_.store(false); }
    // Main thread, once per frame after the remotes.
    void Tick();
    void GetLastKPADStatus(KPADStatus* out) const { *out = kpadStatus_[0]; }

private:
    void AccurateWeightStep(const KPADUnifiedWpadStatus& raw);
    double TotalLoad() const { return frontRight_ + frontLeft_ + backRight_ + backLeft_; }
    void ClearAverages();

    std::atomic<bool> isConnected_;
    std::atomic<bool> connectPending_;
    u32 calibratedCount_;
    u32 batteryLowCount_;
    Defectivity defectivity_;
    bool noLoad_;
    bool accurateWeightTimedOut_;
    KPADStatus kpadStatus_[KPAD_MAX_READ_BUFS];
    double frontRight_, frontLeft_, backRight_, backLeft_;
    double accurateWeight_;
    double previousEstimate_;
    double minEstimateDiff_;
    const Timer::ITimer& timer_;
    Timer::IStopwatch* noLoadStopwatch_;
    Timer::IStopwatch* weightStopwatch_;
    Math::RunningAverage<double, double, double> pressAverageBL_;
    Math::RunningAverage<double, double, double> pressAverageBR_;
    Math::RunningAverage<double, double, double> pressAverageFL_;
    Math::RunningAverage<double, double, double> pressAverageFR_;
};

}  // namespace Input
}  // namespace QZCore
