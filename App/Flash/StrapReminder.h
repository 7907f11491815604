#pragma once
// The console's wrist-strap reminder in the console's language; reports when the player has dismissed it
// (the movie's call "CloseStrapScreen").
#include "App/Flash/AppFlashMovie.h"

namespace FlashMovies {

class StrapReminder : public AppFlashMovie {
public:
    StrapReminder(const char* fileName, u32 flags, bool asynchLoad);

    // Two letters of the console language for the reminder's file, "EN" where it has none of its own.
    static const char* GetCountryCode();
    // Tells the movie whether the display is widescreen.
    void SetParameters();
    void SetReady() { isReady_ = true; }
    bool IsReady() const { return isReady_; }
    bool IsFinished() const { return isFinished_; }
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

private:
    bool isFinished_;
    bool isReady_;
};

}  // namespace FlashMovies
