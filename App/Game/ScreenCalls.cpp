/*
 * Hands a script call on to a screen's movie; true says only that a loaded screen was given the
 * call.
 */
#include "App/Game/ScreenCalls.h"

#include "App/Flash/AppFlashMovie.h"
#include "Core/CrossPlat/Scaleform/MoviePlayer.h"

namespace Game {

bool InvokeScreenFunction(FlashMovies::AppFlashMovie* screen, const char* path,
                          std::vector<QZCore::Scaleform::ASValue>& args) {
    if (screen == nullptr || !screen->IsLoaded()) return false;
    screen->Invoke(path, args, nullptr);
    return true;
}

}  // namespace Game
