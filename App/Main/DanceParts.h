#pragma once
// What the dance game and the dance track reach of the HUD and the remote calibration screen. Every call to them goes through here, one
// place, so the dance states read as they run; tests put a recording double in with Set().
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace FlashMovies {
class AppFlashMovie;
}
namespace Game {
class HudController;
class PreRenderLayer;
}  // namespace Game
namespace Tracks {
class TrackConfig;
}

namespace App {

class DanceParts {
public:
    virtual ~DanceParts() {}

    // The parts in use: the game's own unless a test has put others in (null puts the game's own back).
    static DanceParts& Get();
    static void Set(DanceParts* parts);

    // The HUD: its files (once per run), one HUD per track.
    virtual void PreloadHudFiles() {}
    virtual void UnloadHudFiles() {}
    virtual bool AreHudFilesLoaded() { return true; }
    virtual Game::HudController* CreateHud(const Tracks::TrackConfig& track, Game::PreRenderLayer* preRender);
    virtual void DestroyHud(Game::HudController* hud);
    virtual bool IsHudLoaded(Game::HudController*) { return true; }
    virtual void ResetHud(Game::HudController*) {}
    virtual void SetHudPlayerName(Game::HudController*, u8 /*slot*/, const std::string& /*name*/) {}
    virtual void ShowHudSlot(Game::HudController*, u8 /*slot*/) {}
    virtual void HideHudSlot(Game::HudController*, u8 /*slot*/) {}
    virtual void StartHudCountdown(Game::HudController*) {}
    virtual FlashMovies::AppFlashMovie* GetHudFlash(Game::HudController*) { return nullptr; }
    virtual void SetTrackProgress(Game::HudController*, float /*progress*/) {}
    virtual void TickHud(Game::HudController*, float /*dt*/) {}
    virtual void PauseHud(Game::HudController*) {}
    virtual void UnpauseHud(Game::HudController*) {}

    // The remote calibration screen ("remotecalibration.swf"): a side's panel (0 calibrating, 1 failed,
    // 2 calibrated, 3 no player), the number of players and a side's name.
    virtual void SetCalibrationState(FlashMovies::AppFlashMovie*, u32 /*side*/, u32 /*value*/) {}
    virtual void SetCalibrationPlayerCount(FlashMovies::AppFlashMovie*, u32 /*count*/) {}
    virtual void SetCalibrationPlayerName(FlashMovies::AppFlashMovie*, u32 /*side*/, const std::string& /*name*/) {}
};

}  // namespace App
