#pragma once
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace Game {

// The menu videos: presenter video collections made playable while their screen runs.
class UIVideoManager {
public:
    struct VideoInfo {
        std::string movieAlias_;
        bool looping_ = false;
        float waitTime_ = 0.0f;
    };
    struct VideoID {
        u32 id_ = 0;
    };

    virtual ~UIVideoManager() {}

    virtual VideoID AddPlayableVideo(const VideoInfo& info) = 0;
    virtual void RemovePlayableVideo(VideoID id) = 0;

    // Whether presenter videos may switch the menu background's camera view when they start and end.
    bool doCameraSwitch_ = true;
};

}  // namespace Game
