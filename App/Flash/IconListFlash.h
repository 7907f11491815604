#pragma once
// The strip of coming pose icons during a dance ("iconstrip.swf"): the dance's icon strip hands it the icon
// names and their video frames once, then the current video frame on every update; the movie animates the
// icons itself. It takes no input and answers only the common movie calls.
#include <string>
#include <vector>

#include "App/Flash/AppFlashMovie.h"

namespace FlashMovies {

class IconListFlash : public AppFlashMovie {
public:
    IconListFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~IconListFlash() override;

    // Sets "_root.iconNames" and "_root.iconFrames" (same order), then calls "_root.setupIcons".
    void SetupIcons(const std::vector<std::string>& names, const std::vector<long>& frames);
    // Calls "_root.frameUpdate" with the current video frame.
    void UpdateFrames(long frame);
};

}  // namespace FlashMovies
