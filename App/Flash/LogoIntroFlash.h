#pragma once
// The logo movie that opens the program; reports when it has played (the movie's call "finished").
#include "App/Flash/AppFlashMovie.h"

namespace FlashMovies {

class LogoIntroFlash : public AppFlashMovie {
public:
    static constexpr int kLogoLayer = 15;

    LogoIntroFlash(const char* fileName, u32 flags, bool asynchLoad);

    // Puts the logo on screen (render layer 15, drawn) and marks it ready.
    void Ready();
    bool IsReady() const { return isReady_; }
    bool IsFinished() const { return isFinished_; }
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

private:
    bool isFinished_;
    bool isReady_;
};

}  // namespace FlashMovies
