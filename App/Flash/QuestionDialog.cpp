#include "App/Flash/QuestionDialog.h"

#include "App/Flash/FlashManager.h"
#include "App/Main/Globals.h"

namespace FlashMovies {

DialogFlashMovie* CreateQuestionDialog() {
    FlashManager* manager = Globals::FlashManager();
    if (!manager) return nullptr;
    AppFlashMovie* movie = manager->CreateFlashMovie("dialogmessage.swf");
    DialogFlashMovie* dialog = dynamic_cast<DialogFlashMovie*>(movie);
    if (!dialog) delete movie;
    return dialog;
}

void DeleteQuestionDialog(DialogFlashMovie*& dialog) {
    if (!dialog) return;
    if (FlashManager* manager = Globals::FlashManager()) manager->WithdrawModalDialog(dialog);
    delete dialog;
    dialog = nullptr;
}

bool IsQuestionLoaded(DialogFlashMovie* dialog) { return dialog && dialog->IsLoaded(); }

void AskQuestion(DialogFlashMovie* dialog, const char* message, const char* title) {
    FlashManager* manager = Globals::FlashManager();
    if (!IsQuestionLoaded(dialog) || !manager) return;
    // While another dialog is up the manager shows nothing.
    manager->ShowModalDialog(dialog);
    dialog->SetMessage(message);
    dialog->SetTitle(title);
}

DialogCloseResult TakeQuestionAnswer(DialogFlashMovie* dialog) {
    if (!dialog || dialog->IsOpen()) return FDCR_NONE;
    const DialogCloseResult result = dialog->GetResult();
    if (result != FDCR_YES && result != FDCR_NO) return FDCR_NONE;
    dialog->Reset();
    return result;
}

}  // namespace FlashMovies
