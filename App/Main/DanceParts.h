#pragma once
// What the console's dance track reaches of the remote calibration screen, in one place; tests put a recording
// double in with Set().
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace FlashMovies {
class AppFlashMovie;
}

namespace App {

class DanceParts {
public:
    virtual ~DanceParts() {}

    // The parts in use: the game's own unless a test has put others in (null puts the game's own back).
    static DanceParts& Get();
    static void Set(DanceParts* parts);

    // The remote calibration screen ("remotecalibration.swf"): a side's panel (0 calibrating, 1 failed,
    // 2 calibrated, 3 no player), the number of players and a side's name.
    // A movie that is not the calibration screen's class is left alone.
    virtual void SetCalibrationState(FlashMovies::AppFlashMovie* movie, u32 side, u32 value);
    virtual void SetCalibrationPlayerCount(FlashMovies::AppFlashMovie* movie, u32 count);
    virtual void SetCalibrationPlayerName(FlashMovies::AppFlashMovie* movie, u32 side, const std::string& name);
};

}  // namespace App
