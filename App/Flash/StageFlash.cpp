/*
 * Passes its load settings to AppFlashMovie and adds no behaviour.
 */
#include "App/Flash/StageFlash.h"

namespace FlashMovies {

StageFlash::StageFlash(const char* fileName, u32 flags, bool asynchLoad) : AppFlashMovie(fileName, flags, asynchLoad) {}

StageFlash::~StageFlash() {}

}  // namespace FlashMovies
