#pragma once
// The motion-controller calibration screen of another console; here it only holds its state, which stays on
// the notice.
#include "App/Flash/AppFlashMovie.h"

namespace FlashMovies {

enum CalibrationState {
    CALIBRATION_NOTICE = 0,
    CALIBRATION_CALIBRATE = 1,
};

class OrbCalibrationFlash : public AppFlashMovie {
public:
    OrbCalibrationFlash(const char* fileName, u32 flags, bool asynchLoad)
        : AppFlashMovie(fileName, flags, asynchLoad), m_State(CALIBRATION_NOTICE) {}
    void Advance(float deltaT) override { AppFlashMovie::Advance(deltaT); }
    CalibrationState GetState() const { return m_State; }

private:
    CalibrationState m_State;
};

}  // namespace FlashMovies
