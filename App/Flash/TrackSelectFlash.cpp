/*
 * Builds the light track selection first, then reports track selection through the rich presence
 * member.
 */
#include "App/Flash/TrackSelectFlash.h"

namespace FlashMovies {

TrackSelectFlash::TrackSelectFlash(const char* fileName, u32 flags, bool asynchLoad)
    : TrackSelectLightFlash(fileName, flags, asynchLoad) {
    richPresence_.TrackSelect();
}

TrackSelectFlash::~TrackSelectFlash() {}

}  // namespace FlashMovies
