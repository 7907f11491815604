#pragma once
// The overlay over the presenter's menu videos: asks its movie to load the next menu node shortly before the
// current video ends ("_root.loadNextNode") and to start the transition once only the idle video plays
// ("_root.startTransition"), each at most once.
#include "App/Flash/AppFlashMovie.h"

namespace FlashMovies {

class MenuVideoFlash : public AppFlashMovie {
public:
    // Frames before the video is looked at, and how close to its end the next node is asked for (seconds).
    static const s32 kSettleFrames = 25;
    static constexpr float kLoadNextTime = 2.0f;

    MenuVideoFlash(const char* fileName, u32 flags, bool asynchLoad);
    void Advance(float deltaT) override;

    bool HasLoadedNext() const { return loadedNext_; }
    bool HasTransitionNext() const { return transitionNext_; }

protected:
    // The menu video manager's remaining time of its video (seconds; negative with none) and whether only its
    // idle video plays. Without a manager: no time, not idle.
    virtual float GetVideoTimeRemaining();
    virtual bool IsVideoIdle();

private:
    s32 frameOffset_;
    bool loadedNext_;
    bool transitionNext_;
};

}  // namespace FlashMovies
