#include "App/Flash/RemoteCalibrationFlash.h"

namespace FlashMovies {

using QZCore::Scaleform::ASValue;

RemoteCalibrationFlash::RemoteCalibrationFlash(const char* fileName, u32 flags, bool asynchLoad)
    : AppFlashMovie(fileName, flags, asynchLoad) {}

RemoteCalibrationFlash::~RemoteCalibrationFlash() {}

void RemoteCalibrationFlash::SetState(u32 player, u32 state) {
    Args args;
    args.push_back(ASValue(static_cast<unsigned int>(player)));
    args.push_back(ASValue(static_cast<unsigned int>(state)));
    Invoke("_root.setState", args, nullptr);
}

void RemoteCalibrationFlash::SetPlayerCount(u32 count) {
    Args args(1, ASValue(static_cast<unsigned int>(count)));
    Invoke("_root.setPlayerCount", args, nullptr);
}

void RemoteCalibrationFlash::SetPlayerName(u32 player, const std::string& name) {
    Args args;
    args.push_back(ASValue(static_cast<unsigned int>(player)));
    args.push_back(ASValue(name));
    Invoke("_root.setPlayerName", args, nullptr);
}

}  // namespace FlashMovies
