/*
 * Runs a screen whose movie reports a done state and may ask to quit. The movie's calls arrive
 * through the handler table, with other names passed to the base screen. A quit call only opens
 * the dialog; the answer is collected in a later Advance, so the screen must keep being advanced
 * for a yes to be noticed.
 */
#include "App/Flash/BodyCalibrationFlash.h"

#include "App/Flash/QuestionDialog.h"

namespace FlashMovies {

const BodyCalibrationFlash::CallbackInfo BodyCalibrationFlash::gCallbackInfo[2] = {
    {"SetOK", &BodyCalibrationFlash::SetOK},
    {"Quit", &BodyCalibrationFlash::Quit},
};

BodyCalibrationFlash::BodyCalibrationFlash(const char* fileName, u32 flags, bool asynchLoad)
    : GameConfigFlash(fileName, flags, asynchLoad),
      m_QuitConfirmDialog(CreateQuestionDialog()),
      m_IsDone(false),
      m_QuitRequested(false) {}

BodyCalibrationFlash::~BodyCalibrationFlash() { DeleteQuestionDialog(m_QuitConfirmDialog); }

bool BodyCalibrationFlash::IsLoaded() { return FlashMoviePlayer::IsLoaded() && IsQuestionLoaded(m_QuitConfirmDialog); }

bool BodyCalibrationFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 2, methodName, args)) return true;
    return GameConfigFlash::ExternalInterfaceCallback(methodName, args);
}

void BodyCalibrationFlash::Advance(float deltaT) {
    AppFlashMovie::Advance(deltaT);
    // Set on yes and not cleared again in this class; any other result changes nothing.
    if (TakeQuestionAnswer(m_QuitConfirmDialog) == FDCR_YES) m_QuitRequested = true;
}

void BodyCalibrationFlash::SetOK(const Args& args) {
    if (args.size() != 1) return;
    // Accepts a bool or a number, where any number but 0 counts as true; other types keep the last
    // state.
    if (IsBool(args, 0)) {
        m_IsDone = args[0].GetBool();
    } else if (IsNumber(args, 0)) {
        m_IsDone = args[0].GetInt() != 0;
    }
}

void BodyCalibrationFlash::Quit(const Args&) {
    AskQuestion(m_QuitConfirmDialog, "<DIALOG.MESSAGEQUIT>", "<DIALOG.TITLEQUIT>");
}

}  // namespace FlashMovies
