#include "App/Flash/MenuVideoFlash.h"

#include "App/Main/AppStateMachine.h"
#include "App/Main/Globals.h"
#include "App/UIVideo/UIVideoManager.h"

namespace FlashMovies {

namespace {

Game::UIVideoManager* Videos() {
    App::AppStateMachine* machine = Globals::GetStateMachine();
    return machine ? machine->GetUIVideoManager() : nullptr;
}

}  // namespace

MenuVideoFlash::MenuVideoFlash(const char* fileName, u32 flags, bool asynchLoad)
    : AppFlashMovie(fileName, flags, asynchLoad), frameOffset_(0), loadedNext_(false), transitionNext_(false) {}

float MenuVideoFlash::GetVideoTimeRemaining() {
    Game::UIVideoManager* videos = Videos();
    return videos ? videos->GetTimeRemaining() : -1.0f;
}

bool MenuVideoFlash::IsVideoIdle() {
    Game::UIVideoManager* videos = Videos();
    return videos && videos->IsIdle();
}

void MenuVideoFlash::Advance(float deltaT) {
    AppFlashMovie::Advance(deltaT);
    ++frameOffset_;
    if (frameOffset_ < kSettleFrames) return;
    std::vector<QZCore::Scaleform::ASValue> none;
    if (!loadedNext_) {
        const float remaining = GetVideoTimeRemaining();
        if (remaining >= 0.0f && remaining < kLoadNextTime) {
            Invoke("_root.loadNextNode", none, nullptr);
            loadedNext_ = true;
        }
    }
    if (loadedNext_ && !transitionNext_ && IsVideoIdle()) {
        Invoke("_root.startTransition", none, nullptr);
        transitionNext_ = true;
    }
}

}  // namespace FlashMovies
