#pragma once
// The current players list: asks before quitting ("Quit", behind its own yes/no dialog) and tells its movie
// when the player said yes ("_root.quitConfirmed").
#include "App/Flash/GameConfigFlash.h"

namespace FlashMovies {

class DialogFlashMovie;

class CurrentPlayersFlash : public GameConfigFlash {
public:
    struct CallbackInfo {
        const char* methodName;
        void (CurrentPlayersFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[1];

    CurrentPlayersFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~CurrentPlayersFlash() override;

    void Advance(float deltaT) override;
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;
    // The screen's movie and its dialog have loaded.
    bool IsLoaded() override;

    DialogFlashMovie* GetQuitDialog() const { return m_QuitConfirmDialog; }

private:
    void Quit(const Args& args);

    DialogFlashMovie* m_QuitConfirmDialog;
};

}  // namespace FlashMovies
