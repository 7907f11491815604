#pragma once
// The track selection of the menus and of a game between matches: the track selection with the presence
// report of the console.
#include "App/Flash/TrackSelectLightFlash.h"
#include "App/RichPresence/RichPresenceSettings.h"

namespace FlashMovies {

class TrackSelectFlash : public TrackSelectLightFlash {
public:
    TrackSelectFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~TrackSelectFlash() override;

private:
    RichPresence::RichPresenceSettings richPresence_;
};

}  // namespace FlashMovies
