#pragma once
// The private yes/no message dialog of the screens that ask before quitting or leaving: made from
// "dialogmessage.swf" by the screen manager, shown as the modal dialog, its answer read by the owner.
#include "App/Flash/DialogFlashMovie.h"

namespace FlashMovies {

// A new dialog for "dialogmessage.swf"; null without a screen manager.
DialogFlashMovie* CreateQuestionDialog();
// Takes the dialog off screen first (the manager would go on advancing it), then deletes it.
void DeleteQuestionDialog(DialogFlashMovie*& dialog);
// Once the dialog has loaded: shows it as the modal dialog with the message and title (texts the dialog
// movie translates). Before that nothing happens.
void AskQuestion(DialogFlashMovie* dialog, const char* message, const char* title);
bool IsQuestionLoaded(DialogFlashMovie* dialog);
// The answer the player gave, acted on once: a yes or a no re-arms the dialog and is returned; anything
// else (still open, or another result) gives FDCR_NONE and leaves the dialog as it is.
DialogCloseResult TakeQuestionAnswer(DialogFlashMovie* dialog);

}  // namespace FlashMovies
