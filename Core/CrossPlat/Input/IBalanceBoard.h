#pragma once
#include "Core/CrossPlat/Math/Vector.h"

namespace QZCore {
namespace Input {

class IBalanceBoard {
public:
    enum ErrorCode {
        OK = 0,
        LOW_BATTERY = 1,
        NOT_CALIBRATED = 2,
        BOARD_DEFECTIVE = 3,
        EXCESSIVE_LOAD = 4,
        NO_LOAD = 5,
        NOT_ENOUGH_SAMPLES = 6,
        TIMEOUT = 7,
    };

    virtual bool IsBatteryLow() const = 0;
    virtual void Calibrate() = 0;
    virtual bool IsCalibrated() const = 0;
    // The accurate body weight in kilograms, once the timed measurement has accepted one.
    virtual ErrorCode GetAccurateWeight(float* weight) const = 0;
    // The current load in kilograms and the centre of balance (x to the right, y to the back, -1..1).
    virtual ErrorCode GetApproxWeightAndCoB(float* weight, Math::Vector2<float>* centre) const = 0;
    virtual ~IBalanceBoard() {}
};

}  // namespace Input
}  // namespace QZCore
