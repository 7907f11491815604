#pragma once
#include "App/Render/IRenderLayer.h"

namespace FlashMovies {

// Base of every screen: one Flash movie drawn as a render layer.
class FlashMoviePlayer : public Render::IRenderLayer {
public:
    ~FlashMoviePlayer() override {}

    // True once the movie can be shown.
    virtual bool IsLoaded() = 0;
    virtual void Reset() = 0;
    // Advances the movie and its script by `dt` seconds (0 settles it without moving it on).
    virtual void Advance(float dt) = 0;
    // Maps a movie made for a stage of width x height onto the display.
    virtual void ScaleToDevice(float width, float height) = 0;
    // Stretches the movie over the whole display.
    virtual void StretchOnDevice() = 0;
    // 0 makes the movie's stage background transparent.
    virtual void SetBackgroundAlpha(float alpha) = 0;

    // Lets the movie's render layer draw it.
    bool renderThisFrame = false;
};

// The game's screen class: what the screen manager's CreateFlashMovie returns.
class AppFlashMovie : public FlashMoviePlayer {};

}  // namespace FlashMovies
