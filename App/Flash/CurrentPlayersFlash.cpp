/*
 * Runs a screen that lets its movie ask to quit and reports a yes back to it. The quit call only
 * opens the dialog, and Advance collects the answer later, so the screen must keep being advanced.
 * Leaving is not done here: the movie is told and acts on it.
 */
#include "App/Flash/CurrentPlayersFlash.h"

#include "App/Flash/QuestionDialog.h"

namespace FlashMovies {

const CurrentPlayersFlash::CallbackInfo CurrentPlayersFlash::gCallbackInfo[1] = {
    {"Quit", &CurrentPlayersFlash::Quit},
};

CurrentPlayersFlash::CurrentPlayersFlash(const char* fileName, u32 flags, bool asynchLoad)
    : GameConfigFlash(fileName, flags, asynchLoad), m_QuitConfirmDialog(CreateQuestionDialog()) {}

CurrentPlayersFlash::~CurrentPlayersFlash() { DeleteQuestionDialog(m_QuitConfirmDialog); }

bool CurrentPlayersFlash::IsLoaded() { return FlashMoviePlayer::IsLoaded() && IsQuestionLoaded(m_QuitConfirmDialog); }

bool CurrentPlayersFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 1, methodName, args)) return true;
    return GameConfigFlash::ExternalInterfaceCallback(methodName, args);
}

void CurrentPlayersFlash::Advance(float deltaT) {
    AppFlashMovie::Advance(deltaT);
    // Only a yes reaches the movie; it gets no call for any other result, so it cannot wait for a
    // refusal.
    if (TakeQuestionAnswer(m_QuitConfirmDialog) == FDCR_YES) {
        std::vector<QZCore::Scaleform::ASValue> none;
        Invoke("_root.quitConfirmed", none, nullptr);
    }
}

void CurrentPlayersFlash::Quit(const Args&) {
    AskQuestion(m_QuitConfirmDialog, "<DIALOG.MESSAGEQUIT>", "<DIALOG.TITLEQUIT>");
}

}  // namespace FlashMovies
