#pragma once
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace FlashMovies {

class AppFlashMovie;
struct FlashNavEvent;

enum FlashNotificationTypes {
    FMN_LOADING = 0,        // the loading indicator (parameter 0)
    FMN_WAIT_ANIM = 1,      // the player data while it saves (parameter 3)
    FMN_FADE_TO_BLACK = 4,  // with a text
    FMN_BATTERY = 7,        // a remote's low battery (parameter: its port)
};

// The screen manager: makes screens, shows the overlay's notifications and the pointer cursors, and passes
// the movies' navigation events on to the registered FlashNavEvents. Main thread only.
class FlashManager {
public:
    virtual ~FlashManager() {}

    // Loads the permanent movies (cursor, background, overlay, fonts); IsLoading until they are in.
    virtual void Load() {}
    virtual bool IsLoading() { return false; }
    // Once per frame on the main thread.
    virtual void Tick(float /*dt*/) {}

    // Makes the screen for `fileName` and starts loading its movie; the caller owns the result (delete it
    // through the virtual destructor). Null when no screen can be made.
    virtual AppFlashMovie* CreateFlashMovie(const std::string& fileName) = 0;

    // The overlay movie that shows the notifications is there and drawn.
    virtual bool IsOverlayAvailable() = 0;
    virtual void ShowNotification(FlashNotificationTypes type, u32 parameter) = 0;
    virtual void HideNotification(FlashNotificationTypes type, u32 parameter) = 0;
    // The overlay shows the notification of that type and parameter.
    virtual bool IsNotificationVisible(FlashNotificationTypes /*type*/, u32 /*parameter*/) { return false; }
    // Shows the first player's pointer cursor.
    virtual void ShowCursor() {}

    // Count of the requests for the second player's pointer.
    virtual void IncSecondCursorRef() = 0;
    virtual void DecSecondCursorRef() = 0;

    // Appends the event to the list (not owned, no duplicate check).
    virtual void AddFlashNavEvent(FlashNavEvent* event) = 0;
    // Removes the event; an event not listed is left alone.
    virtual void RemoveFlashNavEvent(FlashNavEvent* event) = 0;

    // A modal dialog screen is open.
    virtual bool HasModalDialog() = 0;
};

}  // namespace FlashMovies
