#pragma once
// The menu videos as they stand until the video player is built: ready at once, nothing shown.
#include "App/UIVideo/UIVideoManager.h"

namespace Game {

class PlaceholderUIVideoManager : public UIVideoManager {
public:
    VideoID AddPlayableVideo(const VideoInfo&) override { return VideoID(); }
    void RemovePlayableVideo(VideoID) override {}
    bool IsReady() const override { return true; }
    void IdlePause(bool paused) override { idlePaused_ = paused; }

protected:
    u32 ObjectTick(float) override { return 0; }

private:
    bool idlePaused_ = true;
};

}  // namespace Game
