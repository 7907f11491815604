#pragma once
// The console's player set-up screen: puts the nine player icons back to their slots when it starts and lets
// a player enter a name through the platform's on-screen keyboard (none on this console: the entry ends at
// once, as if cancelled).
#include "App/Flash/GameConfigFlash.h"
#include "Core/CrossPlat/Input/IKeyboardDisplayCallback.h"

namespace FlashMovies {

class PlayerSetupFlash : public GameConfigFlash, public QZCore::Input::IKeyboardDisplayCallback {
public:
    struct CallbackInfo {
        const char* methodName;
        void (PlayerSetupFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[1];

    PlayerSetupFlash(const char* fileName, u32 flags, bool asynchLoad);

    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;
    void OnKeyboardDisplayClose(const std::string& entered) override;
    void OnKeyboardDisplayAbort() override;

    u32 GetPlayerIndex() const { return m_PlayerIndex; }

private:
    void ShowKeyboard(const Args& args);

    u32 m_PlayerIndex;
};

}  // namespace FlashMovies
