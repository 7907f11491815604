#pragma once
// The stage movie behind the dancer ("stage.swf"): buttons only, and nothing beyond the screen base; the
// stage effects drive its backdrops.
#include "App/Flash/AppFlashMovie.h"

namespace FlashMovies {

class StageFlash : public AppFlashMovie {
public:
    StageFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~StageFlash() override;
};

}  // namespace FlashMovies
