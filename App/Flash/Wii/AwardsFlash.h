#pragma once
// The awards screen: hands the movie the awards this console offers and whether the saved player has earned
// each of them.
#include "App/Flash/AppFlashMovie.h"

namespace FlashMovies {

class AwardsFlash : public AppFlashMovie {
public:
    struct CallbackInfo {
        const char* methodName;
        void (AwardsFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[1];

    AwardsFlash(const char* fileName, u32 flags, bool asynchLoad);
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

private:
    // Sets "_root.awardNames" and "_root.awardStates", entry for entry the same award.
    void GetAwardsData(const Args& args);
};

}  // namespace FlashMovies
