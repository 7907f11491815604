#pragma once
// The engine's base of the console renderers behind the Flash player kit.
#include "FlashKit/GRenderer.h"

class QZCoreCommonRenderer : public GRenderer {
public:
    QZCoreCommonRenderer() : usePremulitpiedAlpha_(false) {}

protected:
    // Set while a movie's renderer user data is "alpha": its colours carry premultiplied alpha, so blending
    // takes one instead of the source alpha.
    bool usePremulitpiedAlpha_;
};
