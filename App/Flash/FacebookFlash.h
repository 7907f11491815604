#pragma once
// The play-again menus ("menuplayagain.swf", "menuplayagainmulti.swf"): besides the set-up calls they tell the
// movie whether the social network holds a story to post, and open the publish dialog for it.
#include "App/Flash/PlayBinkMovie.h"

namespace FlashMovies {

class FacebookDialog;

class FacebookFlash : public PlayBinkMovie {
public:
    struct CallbackInfo {
        const char* methodName;
        void (FacebookFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[2];

    FacebookFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~FacebookFlash() override;

    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

private:
    void ShowFacebookDialog(const Args& args);
    void HasFacebookData(const Args& args);

    // The publish dialog to show, owned; this program makes none.
    FacebookDialog* m_FacebookDialog;
};

}  // namespace FlashMovies
