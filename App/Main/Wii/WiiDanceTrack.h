#pragma once
// The console's dance track: before the dance, and again when a player asks for it in the pause menu, the
// MotionPlus of each dancing player's remote is calibrated on the calibration screen, one panel per side.
// A side that loses its MotionPlus or does not finish within 20 s fails; when one failed, a dialog asks
// whether to skip the calibration or to try the failed side again.
#include "App/Main/DanceTrack.h"

namespace QZCore {
namespace Timer {
class Stopwatch;
}
}  // namespace QZCore
namespace FlashMovies {
class AppFlashMovie;
class DialogFlashMovie;
}  // namespace FlashMovies

namespace App {

class WiiDanceTrack : public DanceTrack {
public:
    explicit WiiDanceTrack(Input::VisionSystemWrapper* visionSystem);
    ~WiiDanceTrack() override;

    bool StartCalibration(unsigned long side) override;
    bool UpdateCalibration(float dt) override;

    bool IsCalibrationScreenUp() const { return calibrationMovie != nullptr; }
    FlashMovies::AppFlashMovie* GetCalibrationScreen() const { return calibrationMovie; }
    bool IsWaitingToGiveUp() const { return waitingToGiveUp; }
    FlashMovies::DialogFlashMovie* GetSkipDialog() const { return skipCalibrationConfirm; }

protected:
    void InitCalibrationFlash(unsigned long port);
    bool MovieLoaded();
    void ShowFailed(unsigned long side);
    bool UpdateSkipConfirm();
    void TearDown();
    // A side takes part in the running calibration.
    bool IsCalibrated(u32 side) const { return calibPlayers[side] != -1; }

    u32 numFailed;
    u32 calibratingPort;
    u32 playersToCalibrate;
    QZCore::Timer::Stopwatch* skipStopwatch;
    QZCore::Timer::Stopwatch* calibrationStopwatch;
    FlashMovies::AppFlashMovie* calibrationMovie;
    bool movieLoaded;
    bool calibDone[2];
    bool calibFailed[2];
    s8 calibPlayers[2];
    bool stopwatchIsDelay;
    bool waitingToGiveUp;
    u32 startCalibrationPlayer;
    FlashMovies::DialogFlashMovie* skipCalibrationConfirm;
    bool showingResult;
};

}  // namespace App
