/*
 * Fills the movie's score table page by page, answers its requests for avatar pictures and starts
 * the reaction video after a game. Movie calls that ask for a table are only recorded; Advance
 * runs the request later, and for the local table it then waits for the scoreboard to finish
 * loading before PushLocalRows sends the page. Online requests end in an error dialog, and closing
 * it leads back to the local table. mIndexBegin is the start of the page asked for,
 * localStartOffset_ the start of the page shown, and picture requests rely on the latter.
 */
#include "App/Flash/LeaderboardFlash.h"

#include <cstdio>
#include <cstdlib>

#include "App/Flash/DialogFlashMovie.h"
#include "App/Flash/FlashManager.h"
#include "App/Game/GameConfig.h"
#include "App/Main/Globals.h"
#include "App/Scoring/Scoreboard.h"
#include "App/Tracks/TrackConfig.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/File/IWriteableFileSystem.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/CrossPlat/RichPresence/IRichPresence.h"
#include "Core/CrossPlat/Scaleform/Loader.h"

namespace FlashMovies {

namespace {

using QZCore::Scaleform::ASValue;

// The reactions to a two-player game, in the order the destructor stops them.
const char* const kMultiPlayerVideos[] = {
    "PostGameTop10MultiPlayerNoOneOnBoard",
    "PostGameTop10MultiPlayerP1OnBoardP2Not",
    "PostGameTop10MultiPlayerBothOnBoardP1OnePlaceHigher",
    "PostGameTop10MultiPlayerBothOnBoardP1Higher",
    "PostGameTop10MultiPlayerP2OnBoardP1Not",
    "PostGameTop10MultiPlayerBothOnBoardP2OnePlaceHigher",
    "PostGameTop10MultiPlayerBothOnBoardP2Higher",
};
// The number is 0 for a player who did not enter the table, or the place counted from 1.
const char* const kSinglePlayerVideo = "PostGameTop10SinglePlayer%i";

// A place in the table: 0 is the top entry, 10 and above did not enter it.
const s32 kTableSize = 10;

// Place 3 gives "PostGameTop10SinglePlayer3". Callers holding a rank from 0 have to add one first.
std::string SinglePlayerVideo(s32 place) {
    char name[64];
    std::snprintf(name, sizeof(name), kSinglePlayerVideo, static_cast<int>(place));
    return name;
}

}  // namespace

// The size 8 is repeated in the Dispatch call and has to change along with the table.
const LeaderboardFlash::CallbackInfo LeaderboardFlash::gCallbackInfo[8] = {
    {"Populate", &LeaderboardFlash::Populate},
    {"PopulateLocal", &LeaderboardFlash::PopulateLocal},
    {"ShowFriends", &LeaderboardFlash::ShowFriends},
    {"ShowGamercard", &LeaderboardFlash::ShowGamercard},
    {"MyPosition", &LeaderboardFlash::MyPosition},
    {"ScrollUp", &LeaderboardFlash::ScrollUp},
    {"ScrollDown", &LeaderboardFlash::ScrollDown},
    {"PlayFeedbackVideo", &LeaderboardFlash::PlayFeedbackVideo},
};

// MI_MAX and LE_MAX stand for no pending request and no error so far. The dialog is created here
// and deleted in the destructor.
LeaderboardFlash::LeaderboardFlash(const char* fileName, u32 flags, bool asynchLoad)
    : PlayBinkMovie(fileName, flags, asynchLoad),
      lastMethodInvokedFrames_(0),
      lastMethodInvoked_(MI_MAX),
      localScoreboard_(nullptr),
      localStartOffset_(0),
      onlineMode_(false),
      waitingForLocalScores_(false),
      onlineErrorDialog_(nullptr),
      lastError_(LE_MAX),
      listenerKey_("img://avatar_"),
      mIndexBegin(0),
      mIndexEnd(0),
      rowsPerPage_(0) {
    // The slots have to start as null, because LoadImageLoaderImage gives a non-null one back to
    // the scoreboard.
    for (QZCore::Graphics::IBitmap*& bitmap : avatarBitmaps_) bitmap = nullptr;
    if (QZCore::Scaleform::Loader* loader = Globals::ScaleformLoader())
        loader->RegisterImageLoaderListener(listenerKey_ + "*", this);
    richPresence_.Leaderboards();
    // Without a manager the dialog stays null, and IsLoaded then reports false.
    if (FlashManager* manager = Globals::FlashManager())
        onlineErrorDialog_ = static_cast<DialogFlashMovie*>(manager->CreateFlashMovie("dialogmessage.swf"));
}

LeaderboardFlash::~LeaderboardFlash() {
    // Unregistered before the scoreboard is deleted, since the answers to picture requests read
    // from it.
    if (QZCore::Scaleform::Loader* loader = Globals::ScaleformLoader()) loader->UnregisterImageLoaderListener(this);
    // The screen manager may still hold the dialog as its modal one and advance it: it lets go first.
    if (FlashManager* manager = Globals::FlashManager()) manager->WithdrawModalDialog(onlineErrorDialog_);
    delete localScoreboard_;
    delete onlineErrorDialog_;
    // Which reaction was started is not remembered, so every possible name is stopped.
    for (const char* name : kMultiPlayerVideos) PlayBinkMovie::StopMovie(Args{ASValue(name)});
    // Runs from 0 to 10 inclusive: 0 is the video for a player outside the table, 1 to 10 are the
    // places.
    for (s32 place = 0; place <= kTableSize; ++place) PlayBinkMovie::StopMovie(Args{ASValue(SinglePlayerVideo(place))});
}

bool LeaderboardFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 8, methodName, args)) return true;
    return PlayBinkMovie::ExternalInterfaceCallback(methodName, args);
}

bool LeaderboardFlash::IsLoaded() {
    // Asked into a variable first, so the movie's own loading is queried even when the dialog is
    // absent.
    const bool own = FlashMoviePlayer::IsLoaded();
    return own && onlineErrorDialog_ && onlineErrorDialog_->IsLoaded();
}

// Handles a closed dialog first, then a recorded request, then waiting rows and pictures. The
// first two return at once, so their follow-up work falls to a later advance.
void LeaderboardFlash::Advance(float deltaT) {
    AppFlashMovie::Advance(deltaT);
    if (onlineErrorDialog_ && onlineErrorDialog_->GetResult() != FDCR_NONE) {
        // The player has closed the error: the local table comes back from its first entry.
        onlineErrorDialog_->Reset();
        std::vector<ASValue> none;
        Invoke("forceLocalLeaderboard", none, nullptr);
        // onlineMode_ is still true after an online request, so PopulateLocal sets the page back
        // to the first entry. The request is only recorded here and runs on a later advance.
        PopulateLocal(Args{ASValue(s32(kVisibleRows))});
        return;
    }
    if (lastMethodInvokedFrames_ > 0) --lastMethodInvokedFrames_;
    if (lastMethodInvoked_ != MI_MAX && lastMethodInvokedFrames_ == 0) {
        if (lastMethodInvoked_ == MI_POPULATELOCAL) {
            // The argument is known to be there: PopulateLocal records this request only after
            // checking for exactly one number.
            RunLocalPopulation(lastMethodArgs_[0].GetInt());
        } else {
            // Populate and ShowFriends requests both end here, and their arguments are not used.
            RunOnlinePopulation();
        }
        // Cleared after the run, or the same request would run again on the next advance.
        lastMethodInvoked_ = MI_MAX;
        return;
    }
    // The scoreboard exists whenever this flag is set, because RunLocalPopulation creates it
    // before raising the flag.
    if (waitingForLocalScores_) PushLocalRows();
    // Update reports a picture that has arrived, and the first row holding that bitmap has its
    // loading icon hidden. One row at most is handled per advance.
    if (!onlineMode_ && localScoreboard_) {
        // A row without a picture has a null slot, which matches each frame in which no picture arrives.
        QZCore::Graphics::IBitmap* arrived = localScoreboard_->Update();
        for (u16 row = 0; row < kVisibleRows; ++row) {
            if (avatarBitmaps_[row] != arrived) continue;
            std::vector<ASValue> args{ASValue(row)};
            Invoke("_root.hideLoadingIcon", args, nullptr);
            break;
        }
    }
}

// There is room for one request: a newer one replaces an older one that has not run yet.
void LeaderboardFlash::Record(MethodInvoked method, const Args& args) {
    lastMethodInvoked_ = method;
    lastMethodArgs_ = args;
}

void LeaderboardFlash::Populate(const Args& args) { Record(MI_POPULATE, args); }

void LeaderboardFlash::PopulateLocal(const Args& args) {
    if (args.size() != 1 || !IsNumber(args, 0)) return;
    // Coming from the online table starts at the top; within the local table the scrolled position
    // is kept.
    if (onlineMode_) mIndexBegin = 0;
    Record(MI_POPULATELOCAL, args);
}

void LeaderboardFlash::ShowFriends(const Args& args) {
    if (args.size() == 1) {
        Record(MI_SHOWFRIENDS, args);
    } else {
        // Without its one argument the call requests nothing, but it marks the table as online:
        // pictures are declined and the next PopulateLocal starts from the top.
        onlineMode_ = true;
    }
}

void LeaderboardFlash::ShowGamercard(const Args&) {}

void LeaderboardFlash::MyPosition(const Args&) {
    // No online position of the player is known on this console: nothing to show.
    SetExternalInterfaceRetVal(ASValue(false));
}

// Moves only the start of the page; the rows change with the next PopulateLocal. The start may
// fall below zero, as 5 less 10 gives -5, and PushLocalRows brings it back to 0.
void LeaderboardFlash::ScrollUp(const Args& args) {
    if (args.size() != 1 || !IsNumber(args, 0)) return;
    if (mIndexBegin > 0) mIndexBegin -= args[0].GetInt();
}

// The table's length is not checked here, since it may still be loading; PushLocalRows steps back
// when the start lies beyond the end.
void LeaderboardFlash::ScrollDown(const Args& args) {
    if (args.size() != 1 || !IsNumber(args, 0)) return;
    mIndexBegin += args[0].GetInt();
}

// Prepares the page and the scoreboard but sends no rows itself, except the "No Data" row when the
// files cannot be used.
void LeaderboardFlash::RunLocalPopulation(s32 rows) {
    onlineMode_ = false;
    rowsPerPage_ = rows;
    mIndexEnd = mIndexBegin + rows;
    Game::GameConfig* config = Globals::GameConfig();
    QZCore::File::IWriteableFileSystem* files = config ? config->ScoreboardFiles() : nullptr;
    // An aborted file system is let through as well as a ready one; in any other state the movie
    // gets the "No Data" row below.
    if (files && (files->IsReady(nullptr) || files->Aborted())) {
        // Created and loaded once, then reused by later requests, so scrolling does not read the
        // file again.
        if (!localScoreboard_) {
            Tracks::TrackConfig* track = config->TrackConfig();
            // A track has its own table, apart for its long and short form. Survival games, and
            // games without a track, share the table "0".
            if (track && config->TeamManager().GetMode() != Score::MODE_SURVIVAL) {
                // Long enough for any 32-bit number: the longest, -2147483648, takes 11 characters
                // and the closing null.
                char id[16];
                std::snprintf(id, sizeof(id), "%d", static_cast<int>(track->GetUid()));
                localScoreboard_ = new Score::Scoreboard(id,
                                                         config->IsLongTrack() ? Score::Scoreboard::ScoreboardCategory_Long
                                                                               : Score::Scoreboard::ScoreboardCategory_Short,
                                                         track->GetUid());
            } else {
                localScoreboard_ = new Score::Scoreboard("0", Score::Scoreboard::ScoreboardCategory_Neither, 0);
            }
            localScoreboard_->Load(*files);
        }
        // Advance now checks on each frame whether the load is complete. A board loaded earlier
        // passes the same way.
        waitingForLocalScores_ = true;
        return;
    }
    // Sent in place of the table, and setLoadingDone follows so that the movie does not wait for
    // more.
    std::vector<ASValue> noData{ASValue("No Data"), ASValue(0), ASValue(0), ASValue(0)};
    Invoke("_root.pushItem", noData, nullptr);
    InvokeBool("_root.setLoadingDone", true);
}

// Sends the page once loading is complete. With 10 rows, a start of 20 and 25 entries, it sends
// entries 20 to 24 as places 21 to 25.
void LeaderboardFlash::PushLocalRows() {
    // Leaves the waiting flag set, so the next advance tries again.
    if (!localScoreboard_->OperationComplete()) return;
    waitingForLocalScores_ = false;
    const std::vector<Score::Scoreboard::Entry>& entries = localScoreboard_->GetEntries();
    const s32 count = s32(entries.size());
    // Scrolled past the end: goes back one page, so with 25 entries and 10 rows a start of 30
    // becomes 20. An empty table is left alone.
    if (mIndexBegin >= count && count > 0) {
        mIndexBegin -= rowsPerPage_;
        mIndexEnd -= rowsPerPage_;
    }
    // Scrolled above the top: the end is set again too, so that a full page is shown.
    if (mIndexBegin < 0) {
        mIndexBegin = 0;
        mIndexEnd = rowsPerPage_;
    }
    s32 pushed = 0;
    s32 lastScore = 0;
    for (s32 i = mIndexBegin; i < mIndexEnd && i < count; ++i) {
        PushItem(entries[i].name, entries[i].score, i + 1);
        ++pushed;
        lastScore = entries[i].score;
    }
    // When entries follow the page, the score of the next one decides about the arrow instead of
    // the last one sent.
    if (mIndexEnd < count) lastScore = entries[mIndexEnd].score;
    // Scrolling down is offered only if the page filled the visible rows, does not end exactly at
    // the last entry, and the score checked is not 0: entries with no points are not worth a page.
    InvokeBool("_root.showDownArrow", !(pushed < s32(kVisibleRows) || mIndexEnd == count || lastScore == 0));
    InvokeBool("_root.showUpArrow", mIndexBegin != 0);
    // Kept apart from mIndexBegin, which a scroll moves before new rows are sent; pictures have to
    // match the rows on show.
    localStartOffset_ = mIndexBegin;
    InvokeBool("_root.setLoadingDone", true);
}

// Leads to an error on every path: a presence service without a signed-in player gives
// LE_NO_ACCOUNT, the rest LE_NOT_SUPPORTED.
void LeaderboardFlash::RunOnlinePopulation() {
    onlineMode_ = true;
    QZCore::Core::IPlatApp* app = Globals::App();
    QZCore::RichPresence::IRichPresence* presence = app ? app->GetRichPresence() : nullptr;
    if (presence && !presence->PlayerSignedIn()) {
        ShowError(LE_NO_ACCOUNT);
        return;
    }
    // This console has no online scoreboard service.
    ShowError(LE_NOT_SUPPORTED);
}

void LeaderboardFlash::ShowError(LeaderboardError error) {
    // An error raised before the dialog has loaded is dropped and not recorded in lastError_.
    if (!onlineErrorDialog_ || !onlineErrorDialog_->IsLoaded()) return;
    if (FlashManager* manager = Globals::FlashManager()) manager->ShowModalDialog(onlineErrorDialog_);
    lastError_ = error;
    onlineErrorDialog_->SetState(1, "");
    if (error == LE_NOT_SUPPORTED) {
        onlineErrorDialog_->SetTitle("Scoreboard are not supported");
        onlineErrorDialog_->SetMessage("This platform has no scoreboard implementation. You should not see this.");
    } else {
        // Clears the texts, so that those of an earlier error do not stay on the dialog.
        onlineErrorDialog_->SetTitle("");
        onlineErrorDialog_->SetMessage("");
    }
}

void LeaderboardFlash::PushItem(const std::string& name, s32 score, s32 position) {
    std::vector<ASValue> args{ASValue(name), ASValue(score), ASValue(position)};
    Invoke("_root.pushItem", args, nullptr);
}

void LeaderboardFlash::InvokeBool(const char* path, bool value) {
    std::vector<ASValue> args{ASValue(value)};
    Invoke(path, args, nullptr);
}

bool LeaderboardFlash::LoadImageLoaderImage(const std::string& url, ImageInfo& info) {
    // The row's digit and one character after it; shorter addresses ask for nothing a row can give.
    if (url.compare(0, listenerKey_.size(), listenerKey_) != 0 || url.size() < listenerKey_.size() + 2) return false;
    const char digit[2] = {url[listenerKey_.size()], '\0'};
    const s32 row = std::atoi(digit);
    if (row >= s32(kVisibleRows) || onlineMode_ || !localScoreboard_) return false;
    // The row's former picture is given back before a new one takes its slot, and the slot is
    // empty if the request is declined below.
    if (avatarBitmaps_[row]) {
        localScoreboard_->RemoveBitmap(avatarBitmaps_[row]);
        avatarBitmaps_[row] = nullptr;
    }
    // With a page starting at entry 20, row 3 shows entry 23.
    const s32 entry = localStartOffset_ + row;
    if (entry >= s32(localScoreboard_->GetEntries().size())) return false;
    QZCore::Graphics::IBitmap* bitmap = localScoreboard_->GetAvatarBitmap(unsigned(entry));
    // Remembered so that Advance can find the row when Update reports this bitmap.
    avatarBitmaps_[row] = bitmap;
    if (!bitmap) return false;
    info.isMemoryImage_ = true;
    info.memImage_ = bitmap;
    info.targetWidth_ = bitmap->GetSize().x;
    info.targetHeight_ = bitmap->GetSize().y;
    return true;
}

// Ranks count from 0 here, and a rank of 10 or more means outside the table. One player gets a
// video by place; with two, the choice depends on both ranks and on the player whose scoring is
// shown.
void LeaderboardFlash::PlayFeedbackVideo(const Args&) {
    Game::GameConfig* config = Globals::GameConfig();
    if (!config) return;
    Score::ScoreManager& scores = config->ScoreManager();
    const s32 p1 = scores.GetPlayerScoreboardRank(0);
    std::string video;
    if (config->GetPlayerCount() <= 1 || config->TeamManager().GetRightPlayer() == -1) {
        // Rank 0 plays video 1, rank 9 plays video 10, and anything from 10 up plays video 0.
        video = SinglePlayerVideo(p1 < kTableSize ? p1 + 1 : 0);
    } else {
        const s32 p2 = scores.GetPlayerScoreboardRank(1);
        const u8 shown = scores.GetScoringPlayer();
        if (p1 >= kTableSize && p2 >= kTableSize) {
            // The index picks the video by its position in kMultiPlayerVideos, so that list cannot
            // be reordered without changing these branches.
            video = kMultiPlayerVideos[0];
        } else if (shown == 0 && p1 < kTableSize && p2 >= kTableSize) {
            video = kMultiPlayerVideos[1];
        } else if (shown == 0 && p1 == p2 - 1) {
            // Tested after the case of a second player outside the table: ranks 9 and 10 also
            // differ by one, but only the first player is on the board.
            video = kMultiPlayerVideos[2];
        } else if (shown == 0 && p1 < p2) {
            // Reached only for a gap of more than one place: ranks 2 and 3 take the branch above,
            // ranks 2 and 5 this one.
            video = kMultiPlayerVideos[3];
        } else if (shown == 1 && p2 < kTableSize && p1 >= kTableSize) {
            // From here the same three cases are mirrored for the second player. A shown player
            // who is in the table but ranks below the other gets no video.
            video = kMultiPlayerVideos[4];
        } else if (shown == 1 && p2 == p1 - 1) {
            video = kMultiPlayerVideos[5];
        } else if (shown == 1 && p2 < p1) {
            video = kMultiPlayerVideos[6];
        }
    }
    // No rule held: no reaction.
    if (!video.empty()) PlayBinkMovie::PlayMovie(Args{ASValue(video)});
}

}  // namespace FlashMovies
