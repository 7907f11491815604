/*
 * Turns Balance Board samples into corner loads, a quick weight with centre of balance, and one
 * slow, steadier weight. Connected only raises flags from the driver's side; Tick picks them up,
 * calibrates, reads the newest sample and sorts it by its weight_err code. Thirty good samples
 * must come in before loads are stored and passed to AccurateWeightStep, which averages them and
 * waits for the estimate to settle. The getters compute from what the last Tick left behind, so
 * their answers change only as Tick or Calibrate runs.
 */
#include "Core/Plat/Input/Wii/WiiBalanceBoardKPAD.h"

#include <cmath>
#include <cstring>

#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/WBC.h"

namespace QZCore {
namespace Input {

namespace {
// Compared with the sum of all four corners and, in the defect check, with each corner's own
// average.
const double kNoLoad = 2.0;
const double kExcessiveLoad = 150.0;
// The load has to stay above kNoLoad for longer than this before the measurement begins.
const double kStepOnTime = 0.1;
const double kAcceptAfter = 2.0;
const double kWindowLoaded = 5.0;
const double kWindowEmpty = 10.0;

// A corner can read below zero, which pushes the ratio past the edge: 60 on the right of a total
// of 50 gives 2 * 60 / 50 - 1 = 1.4, returned as 1.
float Clamp1(double v) {
    if (v > 1.0) return 1.0f;
    if (v < -1.0) return -1.0f;
    return static_cast<float>(v);
}
}  // namespace

WiiBalanceBoardKPAD::WiiBalanceBoardKPAD(const Timer::ITimer& timer)
    : isConnected_(false),
      connectPending_(false),
      calibratedCount_(0),
      batteryLowCount_(0),
      defectivity_(DEFECT_UNKNOWN),
      noLoad_(true),
      accurateWeightTimedOut_(false),
      frontRight_(0),
      frontLeft_(0),
      backRight_(0),
      backLeft_(0),
      accurateWeight_(0),
      previousEstimate_(0),
      minEstimateDiff_(0.001),
      timer_(timer),
      noLoadStopwatch_(timer.CreateStopwatch()),
      weightStopwatch_(timer.CreateStopwatch()),
      pressAverageBL_(kAverageSamples, 0.0),
      pressAverageBR_(kAverageSamples, 0.0),
      pressAverageFL_(kAverageSamples, 0.0),
      pressAverageFR_(kAverageSamples, 0.0) {
    // GetLastKPADStatus may be called before the first read and then hands out zeros.
    std::memset(kpadStatus_, 0, sizeof(kpadStatus_));
    noLoadStopwatch_->Start();
    weightStopwatch_->Start();
}

WiiBalanceBoardKPAD::~WiiBalanceBoardKPAD() {
    timer_.DestroyStopwatch(noLoadStopwatch_);
    timer_.DestroyStopwatch(weightStopwatch_);
}

// Sets nothing but the two atomics, because Calibrate changes plain fields that Tick also uses.
void WiiBalanceBoardKPAD::Connected() {
    isConnected_.store(true);
    connectPending_.store(true);
}

// Setting the count to 0 makes the getters answer NOT_CALIBRATED until 30 good samples have come
// in again. The stopwatches and averages are restarted later, in Tick, when that count is reached.
// The battery count is left alone.
void WiiBalanceBoardKPAD::Calibrate() {
    calibratedCount_ = 0;
    defectivity_ = DEFECT_UNKNOWN;
    noLoad_ = true;
    accurateWeightTimedOut_ = false;
    frontRight_ = frontLeft_ = backRight_ = backLeft_ = 0.0;
    accurateWeight_ = 0.0;
    previousEstimate_ = 0.0;
    minEstimateDiff_ = 0.001;
    KPADResetWbcZeroPoint();
}

// Pushes as many zeros as the size the averages were built with, so that loads from before the
// calibration no longer count.
void WiiBalanceBoardKPAD::ClearAverages() {
    for (u32 i = 0; i < kAverageSamples; ++i) {
        pressAverageBL_.AddSample(0.0);
        pressAverageBR_.AddSample(0.0);
        pressAverageFL_.AddSample(0.0);
        pressAverageFR_.AddSample(0.0);
    }
}

void WiiBalanceBoardKPAD::Tick() {
    // The exchange takes the request once, so one connection causes one calibration. The battery
    // count is cleared here because Calibrate does not do it.
    if (connectPending_.exchange(false)) {
        batteryLowCount_ = 0;
        Calibrate();
    }
    if (!isConnected_.load()) return;
    s32 n;
    KPADUnifiedWpadStatus raw;
    std::memset(&raw, 0, sizeof(raw));
    {
        // With interrupts off the driver cannot deliver a sample between the two reads, so raw
        // belongs to the same moment as kpadStatus_[0].
        BOOL level = OSDisableInterrupts();
        n = KPADRead(kChannel, kpadStatus_, KPAD_MAX_READ_BUFS);
        KPADGetUnifiedWpadStatus(kChannel, &raw, 1);
        OSRestoreInterrupts(level);
    }
    // Entry 0 is the newest sample. Without a new one, or with another device on the channel,
    // loads and counters keep their last values.
    if (n <= 0 || kpadStatus_[0].dev_type != WPAD_DEV_BALANCE_CHECKER) return;
    const KPADBLStatus& bl = kpadStatus_[0].ex_status.bl;
    switch (bl.weight_err) {
        case -3:
        case -4:
        case -6:
        case -7:
            Calibrate();
            break;
        case -1:
            // Stops at 4, so the count cannot wrap. The readings need not follow each other: once
            // calibrated, a good sample in between does not lower the count.
            if (!IsBatteryLow()) ++batteryLowCount_;
            break;
        case -2:
        case -8:
            // Restarts the count only; an accepted weight and the defect verdict survive, unlike
            // in Calibrate.
            calibratedCount_ = 0;
            break;
        default:
            // Any code not listed above counts as a good sample. The one that lifts the count from
            // 29 to 30 restarts both stopwatches, so calibration time is not charged to the
            // measurement, and its loads are already used below.
            if (!IsCalibrated()) {
                ++calibratedCount_;
                if (IsCalibrated()) {
                    batteryLowCount_ = 0;
                    noLoadStopwatch_->Reset();
                    weightStopwatch_->Reset();
                    ClearAverages();
                }
            }
            if (IsCalibrated()) {
                // The driver's order is front right, back right, front left, back left.
                frontRight_ = bl.weight[0];
                backRight_ = bl.weight[1];
                frontLeft_ = bl.weight[2];
                backLeft_ = bl.weight[3];
                AccurateWeightStep(raw);
            }
            break;
    }
}

// Feeds the four averages, asks the library for a corrected weight and accepts it once two
// successive estimates nearly agree. It does nothing more after the time-out until Calibrate
// clears the flag.
void WiiBalanceBoardKPAD::AccurateWeightStep(const KPADUnifiedWpadStatus& raw) {
    if (accurateWeightTimedOut_) return;
    double total = TotalLoad();
    if (raw.err == 0 && raw.dev == WPAD_DEV_BALANCE_CHECKER && raw.fmt == WPAD_FMT_BALANCE_CHECKER) {
        if (total > kNoLoad) {
            // Light samples reset this stopwatch, so the 0.1 must pass without a break. Once
            // noLoad_ is false only Calibrate sets it back, and the loaded window starts from
            // here.
            if (noLoad_ && noLoadStopwatch_->GetTime() > kStepOnTime) {
                noLoad_ = false;
                weightStopwatch_->Reset();
            }
        } else {
            noLoadStopwatch_->Reset();
        }
        if (!noLoad_) {
            pressAverageFR_.AddSample(frontRight_);
            pressAverageBR_.AddSample(backRight_);
            pressAverageFL_.AddSample(frontLeft_);
            pressAverageBL_.AddSample(backLeft_);
            double averaged = pressAverageFR_.GetAverage() + pressAverageBR_.GetAverage() +
                              pressAverageFL_.GetAverage() + pressAverageBL_.GetAverage();
            double estimate = 0.0;
            if (WBCGetTGCWeight(averaged, &estimate, &raw) == WBC_ERROR_NONE) {
                double diff = std::fabs(estimate - previousEstimate_);
                // Each accepted estimate tightens the limit: after a difference of 0.0004, only a
                // smaller one can replace the weight. Estimates in the first 2.0 after stepping on
                // are not accepted, however steady.
                if (diff < minEstimateDiff_ && weightStopwatch_->GetTime() > kAcceptAfter) {
                    accurateWeight_ = estimate;
                    minEstimateDiff_ = diff;
                    // Averages of 20, 18, 1.5 and 21 mark the board defective, since one corner
                    // carries almost nothing. A later accepted estimate with all corners loaded
                    // overturns that, and NOT_DEFECTIVE then holds until Calibrate.
                    bool allCorners = pressAverageFR_.GetAverage() > kNoLoad &&
                                      pressAverageBR_.GetAverage() > kNoLoad &&
                                      pressAverageFL_.GetAverage() > kNoLoad && pressAverageBL_.GetAverage() > kNoLoad;
                    if (allCorners) {
                        defectivity_ = NOT_DEFECTIVE;
                    } else if (defectivity_ != NOT_DEFECTIVE) {
                        defectivity_ = IS_DEFECTIVE;
                    }
                }
                previousEstimate_ = estimate;
            }
        }
    }
    // Checked even when the raw status was unusable, so a board that sends no good data still
    // times out.
    double window = noLoad_ ? kWindowEmpty : kWindowLoaded;
    if (weightStopwatch_->GetTime() > window) accurateWeightTimedOut_ = true;
}

// Both axes run from -1 to 1, with x growing to the right and y to the back. Front right 30, back
// right 20, front left 10 and back left 20 make 80, so x = 2 * 50 / 80 - 1 = 0.25 and y = 2 * 40 /
// 80 - 1 = 0. The outputs are written only when the result is OK.
IBalanceBoard::ErrorCode WiiBalanceBoardKPAD::GetApproxWeightAndCoB(float* weight, Math::Vector2<float>* centre) const {
    if (IsBatteryLow()) return LOW_BATTERY;
    if (!IsCalibrated()) return NOT_CALIBRATED;
    double total = TotalLoad();
    if (total > kNoLoad) {
        *weight = static_cast<float>(total);
        *centre = Math::Vector2<float>(Clamp1(2.0 * (frontRight_ + backRight_) / total - 1.0),
                                       Clamp1(2.0 * (backLeft_ + backRight_) / total - 1.0));
    } else {
        *weight = 0.0f;
        *centre = Math::Vector2<float>(0.0f, 0.0f);
    }
    return OK;
}

// The order of the checks decides the answer: a defective board or an excessive load is reported
// even though a weight was accepted. An accurateWeight_ of 0.0 means none has been accepted yet.
IBalanceBoard::ErrorCode WiiBalanceBoardKPAD::GetAccurateWeight(float* weight) const {
    if (IsBatteryLow()) return LOW_BATTERY;
    if (!IsCalibrated()) return NOT_CALIBRATED;
    if (defectivity_ == IS_DEFECTIVE) return BOARD_DEFECTIVE;
    if (accurateWeight_ > kExcessiveLoad) return EXCESSIVE_LOAD;
    // A weight accepted before the window closed stays the answer.
    if (accurateWeight_ != 0.0) {
        *weight = static_cast<float>(accurateWeight_);
        return OK;
    }
    if (accurateWeightTimedOut_) return TIMEOUT;
    if (noLoad_) return NO_LOAD;
    return NOT_ENOUGH_SAMPLES;
}

}  // namespace Input
}  // namespace QZCore
