#pragma once
// Calls a script function of a screen's movie ("_root.crossfade", "_root.photoCountdown"): through the
// screen's movie view, when the screen plays its movie in the Flash layer. A screen without one takes no
// call: false.
#include <vector>

#include "Core/CrossPlat/Scaleform/ASValue.h"

namespace FlashMovies {
class AppFlashMovie;
}

namespace Game {

bool InvokeScreenFunction(FlashMovies::AppFlashMovie* screen, const char* path,
                          std::vector<QZCore::Scaleform::ASValue>& args);

}  // namespace Game
