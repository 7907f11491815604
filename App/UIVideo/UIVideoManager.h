#pragma once
#include <string>

#include "Core/CrossPlat/Util/TickableObject.h"
#include "Core/CrossPlat/Util/Types.h"

namespace Game {

// The menu videos: presenter video collections made playable while their screen runs. Ticked once per
// frame by the application state machine.
class UIVideoManager : public QZCore::Util::TickableObject {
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
    // The idle video is loaded and the shared bitmap exists.
    virtual bool IsReady() const = 0;
    // Holds (true) or plays (false) the idle video.
    virtual void IdlePause(bool pause) = 0;

    // Whether presenter videos may switch the menu background's camera view when they start and end.
    bool doCameraSwitch_ = true;
};

// The menu video manager the game runs, over the global services; the caller owns it.
UIVideoManager* CreateUIVideoManager();

}  // namespace Game
