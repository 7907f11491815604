#include "App/Flash/PauseFlash.h"

#include "App/Flash/QuestionDialog.h"
#include "App/Input/VisionSystemWrapper.h"
#include "App/Main/AppStateMachine.h"
#include "App/Main/Globals.h"

namespace FlashMovies {

namespace {

using QZCore::Scaleform::ASValue;

Input::VisionSystemWrapper* VisionSystem() {
    App::AppStateMachine* machine = Globals::GetStateMachine();
    return machine ? machine->GetVisionSystem() : nullptr;
}

}  // namespace

const PauseFlash::CallbackInfo PauseFlash::gCallbackInfo[3] = {
    {"KinectGuide", &PauseFlash::KinectGuide},
    {"SwitchTracking", &PauseFlash::ToggleTracking},
    {"Quit", &PauseFlash::Quit},
};

PauseFlash::PauseFlash(const char* fileName, u32 flags, bool asynchLoad)
    : AppFlashMovie(fileName, flags, asynchLoad),
      m_QuitConfirmDialog(CreateQuestionDialog()),
      m_SwitchToBasicTrackingDialog(CreateQuestionDialog()),
      m_SegmentationDisabled(false),
      m_DoneFirstFrame(false) {
    // Without a vision system there is no tracking to switch: the screen starts as if it were basic already.
    Input::VisionSystemWrapper* vision = VisionSystem();
    m_SegmentationDisabled = vision ? vision->IsSegmentationDisabled() : true;
}

PauseFlash::~PauseFlash() {
    DeleteQuestionDialog(m_QuitConfirmDialog);
    DeleteQuestionDialog(m_SwitchToBasicTrackingDialog);
}

bool PauseFlash::IsLoaded() {
    return FlashMoviePlayer::IsLoaded() && IsQuestionLoaded(m_QuitConfirmDialog) &&
           IsQuestionLoaded(m_SwitchToBasicTrackingDialog);
}

bool PauseFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 3, methodName, args)) return true;
    return AppFlashMovie::ExternalInterfaceCallback(methodName, args);
}

void PauseFlash::KinectGuide(const Args&) {}

void PauseFlash::Quit(const Args&) { AskQuestion(m_QuitConfirmDialog, "<DIALOG.MESSAGEQUIT>", "<DIALOG.TITLEQUIT>"); }

void PauseFlash::ToggleTracking(const Args&) {
    if (m_SegmentationDisabled) return;
    AskQuestion(m_SwitchToBasicTrackingDialog, "<DIALOG.MESSAGE_SWITCH_TRACKING_BASIC>",
                "<DIALOG.TITLE_SWITCH_TRACKING_BASIC>");
}

void PauseFlash::Advance(float deltaT) {
    AppFlashMovie::Advance(deltaT);
    if (!m_DoneFirstFrame) {
        std::vector<ASValue> args{ASValue(!m_SegmentationDisabled)};
        Invoke("_root.setTrackingButtonEnabled", args, nullptr);
        m_DoneFirstFrame = true;
    }
    if (TakeQuestionAnswer(m_QuitConfirmDialog) == FDCR_YES) {
        std::vector<ASValue> none;
        Invoke("_root.quitConfirmed", none, nullptr);
    }
    if (m_SwitchToBasicTrackingDialog && !m_SwitchToBasicTrackingDialog->IsOpen()) {
        const bool yes = m_SwitchToBasicTrackingDialog->GetResult() == FDCR_YES;
        m_SwitchToBasicTrackingDialog->Reset();
        Input::VisionSystemWrapper* vision = VisionSystem();
        // Only a vision system can switch its segmentation off.
        if (yes && vision) {
            vision->DisableSegmentation();
            m_SegmentationDisabled = true;
            std::vector<ASValue> args{ASValue(false)};
            Invoke("_root.setTrackingButtonEnabled", args, nullptr);
        }
    }
}

}  // namespace FlashMovies
