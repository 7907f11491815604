#include "App/Flash/Wii/WiiPauseFlash.h"

#include "App/Flash/QuestionDialog.h"
#include "App/Game/GameConfig.h"
#include "App/Input/GameControllerManagerWii.h"
#include "App/Main/Globals.h"

namespace FlashMovies {

using QZCore::Scaleform::ASValue;

const WiiPauseFlash::CallbackInfo WiiPauseFlash::gCallbackInfo[3] = {
    {"KinectTuner", &WiiPauseFlash::KinectTuner},
    {"SwitchTracking", &WiiPauseFlash::ToggleTracking},
    {"Quit", &WiiPauseFlash::Quit},
};

WiiPauseFlash::WiiPauseFlash(const char* fileName, u32 flags, bool asynchLoad)
    : AppFlashMovie(fileName, flags, asynchLoad),
      m_QuitConfirmDialog(CreateQuestionDialog()),
      gotMPlus(false),
      doneFirstFrame(false),
      quitChosen(false) {}

WiiPauseFlash::~WiiPauseFlash() { DeleteQuestionDialog(m_QuitConfirmDialog); }

bool WiiPauseFlash::IsLoaded() { return FlashMoviePlayer::IsLoaded() && IsQuestionLoaded(m_QuitConfirmDialog); }

bool WiiPauseFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 3, methodName, args)) return true;
    return AppFlashMovie::ExternalInterfaceCallback(methodName, args);
}

// Camera tracking belongs to other consoles: the calls are taken and do nothing.
void WiiPauseFlash::KinectTuner(const Args&) {}
void WiiPauseFlash::ToggleTracking(const Args&) {}

void WiiPauseFlash::Quit(const Args&) {
    // Quitting confirmed is answered for good: a call after it (a press while the screen goes) asks nothing.
    if (quitChosen) return;
    AskQuestion(m_QuitConfirmDialog, "<DIALOG.MESSAGEQUIT>", "<DIALOG.TITLEQUIT>");
}

bool WiiPauseFlash::MotionPlusOnDancingRemotes(const Score::TeamManager& teams,
                                               GameInput::GameControllerManagerWii& controllers) {
    bool available = false;
    for (u8 slot = 0; slot < 2; ++slot) {
        if (teams.GetPlayer(slot) == -1) continue;
        GameInput::IGameController* controller = controllers.pController(slot);
        if (!controller) continue;
        controllers.ActivateMPlus(slot);
        if (controllers.CheckCalibrationRequired(controller->PortNumber()) !=
            GameInput::GameControllerManagerWii::kAllPorts)
            available = true;
    }
    return available;
}

bool WiiPauseFlash::IsMotionPlusAvailable() {
    Game::GameConfig* config = Globals::GameConfig();
    GameInput::GameControllerManagerWii* controllers = Globals::ControllerManager();
    return config && controllers && MotionPlusOnDancingRemotes(config->TeamManager(), *controllers);
}

void WiiPauseFlash::Advance(float deltaT) {
    AppFlashMovie::Advance(deltaT);
    if (m_QuitConfirmDialog && !m_QuitConfirmDialog->IsOpen()) {
        if (TakeQuestionAnswer(m_QuitConfirmDialog) == FDCR_YES) {
            quitChosen = true;
            std::vector<ASValue> none;
            Invoke("_root.quitConfirmed", none, nullptr);
        }
        return;
    }
    const bool available = IsMotionPlusAvailable();
    if (!doneFirstFrame || available != gotMPlus) {
        gotMPlus = available;
        std::vector<ASValue> args{ASValue(gotMPlus)};
        Invoke("_root.setCalibrateButtonEnabled", args, nullptr);
    }
    doneFirstFrame = true;
}

}  // namespace FlashMovies
