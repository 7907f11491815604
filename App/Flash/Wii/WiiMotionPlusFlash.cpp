#include "App/Flash/Wii/WiiMotionPlusFlash.h"

#include "App/Flash/QuestionDialog.h"
#include "App/Main/Globals.h"
#include "App/PlayerData/PlayerData.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/Plat/Input/Wii/MotionPlusVideo.h"

namespace FlashMovies {

const WiiMotionPlusFlash::CallbackInfo WiiMotionPlusFlash::gCallbackInfo[1] = {
    {"PlayMotionPlusVideo", &WiiMotionPlusFlash::PlayMotionPlusVideo},
};

WiiMotionPlusFlash::WiiMotionPlusFlash(const char* fileName, u32 flags, bool asynchLoad)
    : GameConfigFlash(fileName, flags, asynchLoad),
      m_MotionPlusConfirmDialog(CreateQuestionDialog()),
      m_Leaving(false),
      m_VideoChosen(false),
      m_SaveWait(0.0f) {}

WiiMotionPlusFlash::~WiiMotionPlusFlash() { DeleteQuestionDialog(m_MotionPlusConfirmDialog); }

bool WiiMotionPlusFlash::IsLoaded() {
    return FlashMoviePlayer::IsLoaded() && IsQuestionLoaded(m_MotionPlusConfirmDialog);
}

bool WiiMotionPlusFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 1, methodName, args)) return true;
    return GameConfigFlash::ExternalInterfaceCallback(methodName, args);
}

void WiiMotionPlusFlash::PlayMotionPlusVideo(const Args&) {
    // Once the player said yes the question is answered for good: a call after it (a press while the picture
    // fades) asks nothing again.
    if (m_VideoChosen) return;
    AskQuestion(m_MotionPlusConfirmDialog, "<DIALOG.MOTIONPLUS_CONFIRM>", "<DIALOG.MOTIONPLUS_CONFIRM_TITLE>");
}

void WiiMotionPlusFlash::Advance(float deltaT) {
    // The screen is left for the video: a press meanwhile chooses nothing on it.
    if (m_VideoChosen) HoldInput();
    AppFlashMovie::Advance(deltaT);
    if (m_Leaving) {
        TickLeaving(deltaT);
        return;
    }
    if (TakeQuestionAnswer(m_MotionPlusConfirmDialog) != FDCR_YES) return;
    if (PlayerData::gPlayerData) PlayerData::gPlayerData->ForceSave();
    m_Leaving = true;
    m_VideoChosen = true;
    m_SaveWait = 0.0f;
    // Once leaving is scheduled the storage is locked for good: the save must be written first.
    TickLeaving(0.0f);
}

void WiiMotionPlusFlash::TickLeaving(float deltaT) {
    m_SaveWait += deltaT;
    PlayerData::PlayerData* data = PlayerData::gPlayerData;
    const bool saved = !data || (!data->IsAboutToSave() && data->IsSaved());
    if (!saved && m_SaveWait < kSaveWaitLimit) return;
    m_Leaving = false;
    if (Globals::App()) Globals::App()->SetResetCode(kResetCodeAfterVideo);
    QZCore::Input::PlayMotionPlusInstructionalVideo();
}

}  // namespace FlashMovies
