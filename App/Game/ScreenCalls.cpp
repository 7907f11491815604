#include "App/Game/ScreenCalls.h"

#include "App/Flash/FlashMoviePlayer.h"
#include "Core/CrossPlat/Scaleform/MoviePlayer.h"

namespace Game {

bool InvokeScreenFunction(FlashMovies::AppFlashMovie* screen, const char* path,
                          std::vector<QZCore::Scaleform::ASValue>& args) {
    QZCore::Scaleform::MoviePlayer* player = dynamic_cast<QZCore::Scaleform::MoviePlayer*>(screen);
    if (player == nullptr) return false;
    player->Invoke(path, args, nullptr);
    return true;
}

}  // namespace Game
