#pragma once
// The overlay shown while the players' remotes with MotionPlus are calibrated before a dance: relays what
// the dance track tells it to the movie, and answers no call of its own.
#include <string>

#include "App/Flash/AppFlashMovie.h"

namespace FlashMovies {

class RemoteCalibrationFlash : public AppFlashMovie {
public:
    // What a player slot shows.
    enum CalibrationState : u32 {
        CALIBRATION_RUNNING = 0,   // the slot's player is calibrating now
        CALIBRATION_FAILED = 1,    // the calibration failed
        CALIBRATION_DONE = 2,      // the slot's player is calibrated
        CALIBRATION_NO_PLAYER = 3  // the slot has no player to calibrate
    };

    RemoteCalibrationFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~RemoteCalibrationFlash() override;

    void Advance(float deltaT) override { AppFlashMovie::Advance(deltaT); }

    void SetState(u32 player, u32 state);
    void SetPlayerCount(u32 count);
    void SetPlayerName(u32 player, const std::string& name);
};

}  // namespace FlashMovies
