#include "App/Main/DanceParts.h"

#include "App/Flash/RemoteCalibrationFlash.h"

namespace App {

namespace {
DanceParts gGameParts;
DanceParts* gParts = &gGameParts;
}  // namespace

DanceParts& DanceParts::Get() { return *gParts; }

void DanceParts::Set(DanceParts* parts) { gParts = parts ? parts : &gGameParts; }

void DanceParts::SetCalibrationState(FlashMovies::AppFlashMovie* movie, u32 side, u32 value) {
    if (auto* screen = dynamic_cast<FlashMovies::RemoteCalibrationFlash*>(movie)) screen->SetState(side, value);
}

void DanceParts::SetCalibrationPlayerCount(FlashMovies::AppFlashMovie* movie, u32 count) {
    if (auto* screen = dynamic_cast<FlashMovies::RemoteCalibrationFlash*>(movie)) screen->SetPlayerCount(count);
}

void DanceParts::SetCalibrationPlayerName(FlashMovies::AppFlashMovie* movie, u32 side, const std::string& name) {
    if (auto* screen = dynamic_cast<FlashMovies::RemoteCalibrationFlash*>(movie)) screen->SetPlayerName(side, name);
}

}  // namespace App
