#pragma once
// Entering a player's name through the platform's on-screen keyboard, for the screens that offer it.
#include <string>

#include "App/Flash/FlashMoviePlayer.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Input {
class IKeyboardDisplayCallback;
}
}  // namespace QZCore

namespace FlashMovies {

enum NameKeyboardResult {
    NAME_KEYBOARD_OPEN = 0,     // the keyboard is up; its answer comes to the callback
    NAME_KEYBOARD_NONE = 1,     // no keyboard, or a busy one: the entry ends as if cancelled
    NAME_KEYBOARD_REFUSED = 2,  // the keyboard did not open: nothing changes
};

// The most characters a name may be entered with; the stored name keeps at most 30.
const u32 kNameEntryLength = 16;

// The player index of a "ShowKeyboard" call: one number naming the saved player (0) or a guest (1 to 8).
bool ReadNamePlayerIndex(const FlashMoviePlayer::Args& args, u32* index);
// Opens the keyboard for the name of the player.
NameKeyboardResult OpenNameKeyboard(QZCore::Input::IKeyboardDisplayCallback* callback, u32 player);
// Stores the entered text as the player's name, cut to the name field.
void StorePlayerName(u32 player, const std::string& text);

// A screen's "ShowKeyboard": a valid player index becomes *playerIndex and the keyboard opens for that
// player's name (the screen takes buttons only while it is up, and a call meanwhile does nothing); without a
// keyboard the entry ends at once.
void ShowNameKeyboard(const FlashMoviePlayer::Args& args, QZCore::Input::IKeyboardDisplayCallback* callback,
                      u32* playerIndex, u32* inputFlags);
// The keyboard's confirmed text: the movie gets all of it ("_root.updatePlayerName"), the player's name the
// first 30 characters; the screen takes pointer and buttons again.
void EnterPlayerName(FlashMoviePlayer& movie, u32 player, const std::string& text, u32* inputFlags);

}  // namespace FlashMovies
