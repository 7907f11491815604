#pragma once
// The menu videos as they stand until the video player is built: ready at once, nothing shown.
#include "App/UIVideo/UIVideoManager.h"

namespace Game {

class PlaceholderUIVideoManager : public UIVideoManager {
public:
    VideoID AddPlayableVideo(const VideoInfo&) override { return VideoID(); }
    void RemovePlayableVideo(VideoID) override {}
    bool IsReady() const { return true; }
    void Tick(float) {}
    void IdlePause(bool paused) { idlePaused_ = paused; }

private:
    bool idlePaused_ = true;
};

}  // namespace Game
