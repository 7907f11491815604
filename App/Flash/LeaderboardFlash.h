#pragma once
// The local top-ten table of the track and version being played (or of survival), five rows at a time with
// the picture stored with each entry, and after a game the presenter's reaction to where the players landed.
// The online tables this screen can also show need a service this console lacks: their calls end in a
// message dialog, after which the local table comes back.
#include <string>
#include <vector>

#include "App/Flash/PlayBinkMovie.h"
#include "App/RichPresence/RichPresenceSettings.h"
#include "Core/CrossPlat/Scaleform/ImageLoader.h"

namespace Score {
class Scoreboard;
}

namespace FlashMovies {

class DialogFlashMovie;

class LeaderboardFlash : public PlayBinkMovie, public QZCore::Scaleform::ImageLoader {
public:
    // The movie calls that are recorded and run on a later advance.
    enum MethodInvoked {
        MI_POPULATE = 0,
        MI_POPULATELOCAL = 1,
        MI_MYPOSITION = 2,
        MI_SHOWFRIENDS = 3,
        MI_MAX = 4,
    };
    enum LeaderboardError {
        LE_NO_ACCOUNT = 0,
        LE_FORCE_NO_ACCOUNT = 1,
        LE_NET_ERROR = 2,
        LE_NOT_SUPPORTED = 3,
        LE_SIGNED_OUT = 4,
        LE_MAX = 5,
    };
    struct CallbackInfo {
        const char* methodName;
        void (LeaderboardFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[8];
    static const u32 kVisibleRows = 5;

    LeaderboardFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~LeaderboardFlash() override;

    void Advance(float deltaT) override;
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;
    // The movie and the error dialog are loaded.
    bool IsLoaded() override;
    // The picture of a shown row, for "img://avatar_" + row + one more character.
    bool LoadImageLoaderImage(const std::string& url, ImageInfo& info) override;

    DialogFlashMovie* GetErrorDialog() const { return onlineErrorDialog_; }

private:
    void Populate(const Args& args);
    void PopulateLocal(const Args& args);
    void ShowFriends(const Args& args);
    void ShowGamercard(const Args& args);
    void MyPosition(const Args& args);
    void ScrollUp(const Args& args);
    void ScrollDown(const Args& args);
    void PlayFeedbackVideo(const Args& args);

    void Record(MethodInvoked method, const Args& args);
    void RunLocalPopulation(s32 rows);
    void RunOnlinePopulation();
    void PushLocalRows();
    void ShowError(LeaderboardError error);
    void PushItem(const std::string& name, s32 score, s32 position);
    void InvokeBool(const char* path, bool value);

    s32 lastMethodInvokedFrames_;
    MethodInvoked lastMethodInvoked_;
    Args lastMethodArgs_;
    Score::Scoreboard* localScoreboard_;
    s32 localStartOffset_;
    bool onlineMode_;
    bool waitingForLocalScores_;
    DialogFlashMovie* onlineErrorDialog_;
    LeaderboardError lastError_;
    std::string listenerKey_;
    QZCore::Graphics::IBitmap* avatarBitmaps_[kVisibleRows];
    s32 mIndexBegin;
    s32 mIndexEnd;
    s32 rowsPerPage_;
    RichPresence::RichPresenceSettings richPresence_;
};

}  // namespace FlashMovies
