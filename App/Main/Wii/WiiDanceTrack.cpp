#include "App/Main/Wii/WiiDanceTrack.h"

#include <cstdio>

#include "App/Flash/AppFlashMovie.h"
#include "App/Flash/DialogFlashMovie.h"
#include "App/Flash/FlashManager.h"
#include "App/Game/GameConfig.h"
#include "App/Input/GameControllerManagerWii.h"
#include "App/Input/IGameController.h"
#include "App/Main/DanceParts.h"
#include "App/Main/Globals.h"
#include "App/PlayerData/PlayerData.h"
#include "App/Render/ActiveRenderLayers.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Timer/Stopwatch.h"

namespace App {

namespace {

const u32 kNoPort = static_cast<u32>(-1);
const Render::RenderLayerPriority kCalibrationLayer = 9;
const double kStartDelay = 2.0;
const double kTimeOut = 20.0;
const double kResultTime = 2.0;
const double kSkipDelay = 2.0;

enum PanelState { PANEL_CALIBRATING = 0, PANEL_FAILED = 1, PANEL_CALIBRATED = 2, PANEL_NO_PLAYER = 3 };

s8 SidePlayer(u32 side) { return Globals::GameConfig()->TeamManager().GetPlayer(static_cast<u8>(side)); }

// The port of a side's controller, or -1 without one.
u32 SidePort(u32 side) {
    GameInput::GameControllerManagerWii* controllers = Globals::ControllerManager();
    GameInput::IGameController* controller = controllers ? controllers->pController(side) : nullptr;
    return controller ? controller->PortNumber() : kNoPort;
}

}  // namespace

WiiDanceTrack::WiiDanceTrack(Input::VisionSystemWrapper* visionSystem)
    : DanceTrack(visionSystem),
      numFailed(0),
      calibratingPort(kNoPort),
      playersToCalibrate(0),
      skipStopwatch(nullptr),
      calibrationStopwatch(nullptr),
      calibrationMovie(nullptr),
      movieLoaded(false),
      calibDone(),
      calibFailed(),
      calibPlayers{-1, -1},
      stopwatchIsDelay(false),
      waitingToGiveUp(false),
      startCalibrationPlayer(kNoPort),
      skipCalibrationConfirm(nullptr),
      showingResult(false) {}

WiiDanceTrack::~WiiDanceTrack() {
    // A track deleted mid-calibration takes its screen and dialog with it.
    if (calibrationMovie || skipCalibrationConfirm) TearDown();
}

bool WiiDanceTrack::StartCalibration(unsigned long sideArg) {
    const u32 side = static_cast<u32>(sideArg);
    waitingToGiveUp = false;
    stopwatchIsDelay = false;
    showingResult = false;
    numFailed = 0;
    playersToCalibrate = 0;
    calibratingPort = kNoPort;
    startCalibrationPlayer = side;
    if (side == kNoPort) {
        calibDone[0] = calibDone[1] = false;
        calibPlayers[0] = calibPlayers[1] = -1;
    }
    GameInput::GameControllerManagerWii* controllers = Globals::ControllerManager();
    if (!controllers) return false;
    if (side < 2) {
        const u32 port = SidePort(side);
        if (SidePlayer(side) != -1 && port != kNoPort) {
            controllers->StartCalibration(port);
            calibDone[0] = calibDone[1] = true;
            calibDone[side] = false;
            calibFailed[side] = false;
            playersToCalibrate = 1;
            InitCalibrationFlash(port);
            if (skipStopwatch && skipStopwatch->IsRunning()) {
                skipStopwatch->Stop();
                skipStopwatch->Reset();
            }
        }
    } else {
        for (u32 s = 0; s < 2; ++s) {
            calibFailed[s] = false;
            if (SidePlayer(s) == -1 || calibDone[s]) continue;
            const u32 port = SidePort(s);
            if (port == kNoPort) continue;
            if (controllers->CheckCalibrationRequired(port) == kNoPort) continue;
            controllers->StartCalibration(port);
            calibPlayers[s] = SidePlayer(s);
            ++playersToCalibrate;
            if (calibratingPort == kNoPort) calibratingPort = port;
        }
        if (playersToCalibrate > 0) InitCalibrationFlash(calibratingPort);
    }
    if (playersToCalibrate > 0) std::printf("dance: calibrating %u remotes\n", playersToCalibrate);
    return playersToCalibrate > 0;
}

void WiiDanceTrack::InitCalibrationFlash(unsigned long port) {
    calibratingPort = static_cast<u32>(port);
    if (!calibrationMovie) {
        QZCore::Timer::ITimer& timer = *Globals::App()->GetTimer();
        skipStopwatch = new QZCore::Timer::Stopwatch(timer);
        calibrationStopwatch = new QZCore::Timer::Stopwatch(timer);
        calibrationMovie = Globals::FlashManager()->CreateFlashMovie("remotecalibration.swf");
        skipCalibrationConfirm =
            dynamic_cast<FlashMovies::DialogFlashMovie*>(Globals::FlashManager()->CreateFlashMovie("dialogmessage.swf"));
        movieLoaded = false;
        return;
    }
    if (calibrationStopwatch->IsRunning()) calibrationStopwatch->Stop();
    calibrationStopwatch->Reset();
    calibrationStopwatch->Start();
    stopwatchIsDelay = true;
    for (u32 s = 0; s < 2; ++s) {
        DanceParts::Get().SetCalibrationState(calibrationMovie, s,
                                              SidePlayer(s) != -1 && !calibDone[s] ? PANEL_CALIBRATING : PANEL_NO_PLAYER);
    }
}

bool WiiDanceTrack::MovieLoaded() {
    if (movieLoaded) return true;
    if (!calibrationMovie || !calibrationMovie->IsLoaded() ||
        (skipCalibrationConfirm && !skipCalibrationConfirm->IsLoaded()))
        return false;
    movieLoaded = true;
    calibrationStopwatch->Reset();
    calibrationStopwatch->Start();
    stopwatchIsDelay = true;
    calibrationMovie->Advance(0.0f);
    Globals::ActiveRenderLayers()->AddLayer(calibrationMovie, kCalibrationLayer);
    calibrationMovie->renderThisFrame = true;
    calibrationMovie->SetBackgroundAlpha(0.0f);
    calibrationMovie->ScaleToDevice(1280, 720);
    DanceParts& parts = DanceParts::Get();
    parts.SetCalibrationPlayerCount(calibrationMovie, playersToCalibrate);
    for (u32 s = 0; s < 2; ++s) {
        const s8 player = SidePlayer(s);
        if (player != -1 && PlayerData::gPlayerData) {
            parts.SetCalibrationPlayerName(
                calibrationMovie, s,
                PlayerData::gPlayerData->GetPlayer(static_cast<u32>(player))->GetProfile().userName);
        } else {
            parts.SetCalibrationState(calibrationMovie, s, PANEL_NO_PLAYER);
        }
    }
    return true;
}

void WiiDanceTrack::ShowFailed(unsigned long sideArg) {
    const u32 side = static_cast<u32>(sideArg);
    for (u32 s = 0; s < 2; ++s) {
        if ((side != kNoPort && s != side) || calibDone[s] || !IsCalibrated(s)) continue;
        calibDone[s] = true;
        calibFailed[s] = true;
        DanceParts::Get().SetCalibrationState(calibrationMovie, s, PANEL_FAILED);
    }
}

bool WiiDanceTrack::UpdateCalibration(float dt) {
    if (calibratingPort == kNoPort) {
        TearDown();
        return true;
    }
    if (!MovieLoaded()) return false;
    calibrationMovie->Advance(dt);
    if (stopwatchIsDelay) {
        if (calibrationStopwatch->GetTime() < kStartDelay) return false;
        calibrationStopwatch->Reset();
        stopwatchIsDelay = false;
    }
    GameInput::GameControllerManagerWii* controllers = Globals::ControllerManager();
    if (showingResult) {
        if (skipStopwatch->IsRunning()) {
            if (!waitingToGiveUp) {
                if (controllers) controllers->ActivateMPlus(kNoPort);
                if (skipStopwatch->GetTime() >= kSkipDelay) {
                    waitingToGiveUp = true;
                    Globals::FlashManager()->ShowCursor();
                    if (skipCalibrationConfirm) {
                        Globals::FlashManager()->ShowModalDialog(skipCalibrationConfirm);
                        skipCalibrationConfirm->SetMessage("<DIALOG.SKIPCALIBRATION>");
                        skipCalibrationConfirm->SetTitle("<DIALOG.TITLESKIPCALIB>");
                    }
                    skipStopwatch->Stop();
                    skipStopwatch->Reset();
                    std::printf("dance: calibration failed, asking whether to skip it\n");
                }
            }
            return false;
        }
        if (calibrationStopwatch->GetTime() > kResultTime) {
            if (waitingToGiveUp) {
                if (!UpdateSkipConfirm()) return false;
                return true;
            }
            TearDown();
            return true;
        }
        return false;
    }
    if (calibrationStopwatch->GetTime() > kTimeOut) {
        if (!skipStopwatch->IsRunning()) skipStopwatch->Start();
        ShowFailed(kNoPort);
        showingResult = true;
        calibrationStopwatch->Reset();
        return false;
    }
    bool active = false;
    if (controllers) {
        for (u32 s = 0; s < 2; ++s) {
            // Only the sides being calibrated: a remote without MotionPlus took no part and cannot fail.
            if (SidePlayer(s) == -1 || calibDone[s] || !IsCalibrated(s)) continue;
            const u32 port = SidePort(s);
            if (port == kNoPort) continue;
            if (controllers->CheckCalibrationRequired(port) == kNoPort) {
                ShowFailed(s);
                ++numFailed;
            } else if (controllers->UpdateCalibration(port) == kNoPort) {
                calibDone[s] = true;
                calibFailed[s] = false;
                DanceParts::Get().SetCalibrationState(calibrationMovie, s, PANEL_CALIBRATED);
            } else {
                DanceParts::Get().SetCalibrationState(calibrationMovie, s, PANEL_CALIBRATING);
                calibDone[s] = false;
                active = true;
            }
        }
    }
    if (!active) {
        if (numFailed > 0 && !skipStopwatch->IsRunning()) skipStopwatch->Start();
        showingResult = true;
        calibrationStopwatch->Reset();
    }
    return false;
}

bool WiiDanceTrack::UpdateSkipConfirm() {
    if (GameInput::GameControllerManagerWii* controllers = Globals::ControllerManager())
        controllers->ActivateMPlus(kNoPort);
    if (!skipCalibrationConfirm) {
        TearDown();
        return true;
    }
    if (skipCalibrationConfirm->IsOpen()) return false;
    switch (skipCalibrationConfirm->GetResult()) {
        case FlashMovies::FDCR_YES:
            std::printf("dance: calibration skipped\n");
            skipCalibrationConfirm->Reset();
            TearDown();
            return true;
        case FlashMovies::FDCR_NO: {
            std::printf("dance: calibration again\n");
            skipCalibrationConfirm->Reset();
            waitingToGiveUp = false;
            numFailed = 0;
            const bool failed0 = calibFailed[0];
            const bool failed1 = calibFailed[1];
            if (failed0 && !failed1) {
                StartCalibration(0);
            } else if (failed1 && !failed0) {
                StartCalibration(1);
            } else {
                StartCalibration(startCalibrationPlayer);
            }
            return false;
        }
        default:
            return false;
    }
}

void WiiDanceTrack::TearDown() {
    if (calibrationMovie) {
        Globals::ActiveRenderLayers()->RemoveLayer(calibrationMovie);
        delete calibrationMovie;
        calibrationMovie = nullptr;
    }
    delete skipStopwatch;
    skipStopwatch = nullptr;
    // A skip dialog still up is taken from the screen manager before it goes.
    Globals::FlashManager()->WithdrawModalDialog(skipCalibrationConfirm);
    delete skipCalibrationConfirm;
    skipCalibrationConfirm = nullptr;
    delete calibrationStopwatch;
    calibrationStopwatch = nullptr;
    movieLoaded = false;
    Globals::FlashManager()->HideCursor();
}

}  // namespace App
