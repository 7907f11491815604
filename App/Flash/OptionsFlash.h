#pragma once
// The options pages of the main menu and the pause menu: the settings go through the common calls; this
// screen adds the request to save them ("SaveData").
#include "App/Flash/AppFlashMovie.h"

namespace FlashMovies {

class OptionsFlash : public AppFlashMovie {
public:
    struct CallbackInfo {
        const char* methodName;
        void (OptionsFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[1];

    OptionsFlash(const char* fileName, u32 flags, bool asynchLoad);
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

private:
    void SaveData(const Args& args);
};

}  // namespace FlashMovies
