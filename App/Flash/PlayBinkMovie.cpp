#include "App/Flash/PlayBinkMovie.h"

#include "App/Main/AppStateMachine.h"
#include "App/Main/Globals.h"
#include "App/Speech/SubtitleManager.h"
#include "App/UIVideo/UIVideoManager.h"

namespace FlashMovies {

namespace {

using QZCore::Scaleform::ASValue;

// The application's menu video manager; null before the menus have one.
Game::UIVideoManager* Videos() {
    App::AppStateMachine* machine = Globals::GetStateMachine();
    return machine ? machine->GetUIVideoManager() : nullptr;
}

}  // namespace

const PlayBinkMovie::CallbackInfo PlayBinkMovie::gCallbackInfo[3] = {
    {"PlayBinkMovie", &PlayBinkMovie::PlayMovie},
    {"StopBinkMovie", &PlayBinkMovie::StopMovie},
    {"IsBinkMovieIdle", &PlayBinkMovie::IsIdle},
};

PlayBinkMovie::PlayBinkMovie(const char* fileName, u32 flags, bool asynchLoad)
    : GameConfigFlash(fileName, flags, asynchLoad) {}

PlayBinkMovie::~PlayBinkMovie() {}

bool PlayBinkMovie::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 3, methodName, args)) return true;
    return GameConfigFlash::ExternalInterfaceCallback(methodName, args);
}

void PlayBinkMovie::PlayMovie(const Args& args) {
    if (args.empty()) return;
    const std::string collection = args[0].GetString();
    const std::string movie = args.size() > 1 ? args[1].GetString() : std::string();
    const bool randomIfNotFound = args.size() > 2 ? args[2].GetBool() : true;
    // A collection or movie that is not there is the manager's answer, which the movie does not get.
    if (Game::UIVideoManager* videos = Videos()) videos->PlayThisMovie(collection, movie, randomIfNotFound);
}

void PlayBinkMovie::StopMovie(const Args& args) {
    if (args.empty()) return;
    if (Game::UIVideoManager* videos = Videos()) videos->StopThisMovie(args[0].GetString());
    // No line of the stopped video stays on screen.
    if (Globals::SubtitleManager()) Globals::SubtitleManager()->Clear();
}

void PlayBinkMovie::IsIdle(const Args&) {
    Game::UIVideoManager* videos = Videos();
    SetExternalInterfaceRetVal(ASValue(videos != nullptr && videos->IsIdle()));
}

}  // namespace FlashMovies
