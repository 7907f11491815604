#pragma once
// The bridge from the dance to its two in-dance movies: the head-up display ("flash/hud.swf", names, scores,
// multipliers, performance bar and marker, lives, track progress) and the feedback movie
// ("flash/feedback.swf", the players' feedback videos, part and move scores, count-down). The dance game
// preloads both files before a track; the dance track makes one controller per dance, ticks it every frame
// and deletes it at the end; the score manager reports each player's results through it. Every forwarding
// call does nothing when its movie does not exist.
#include "App/Scoring/ScoreTypes.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Scaleform {
class Loader;
}
}  // namespace QZCore
namespace FlashMovies {
class HudFlash;
class HudFeedbackFlash;
}  // namespace FlashMovies
namespace Tracks {
class TrackConfig;
}

namespace Game {

class PreRenderLayer;

class HudController {
public:
    static const char* const HUD_FILENAME;
    static const char* const HUD_FEEDBACK_FILENAME;
    static const char* const HUD_POST_AUDIENCE_CHEER;
    // Render layers: the feedback screens lie under the dancer, the HUD over it.
    static const int kHudLayer = 8;
    static const int kFeedbackLayer = 4;

    // Queues both movie files for reading, once until UnloadFiles.
    static void PreloadFiles();
    // Lets the preloaded files go; nothing when they were not preloaded.
    static void UnloadFiles();
    // Both preloaded files have been read.
    static bool AreFilesLoaded();

    // Makes both movies for the dance's track (the HUD, then the feedback movie with the track's screen
    // videos); neither is drawn before the first Tick.
    HudController(QZCore::Scaleform::Loader* loader, const Tracks::TrackConfig& trackConfig,
                  PreRenderLayer* preRenderLayer);
    virtual ~HudController();
    HudController(const HudController&) = delete;
    HudController& operator=(const HudController&) = delete;

    // Both movies (and the feedback movie's videos) have loaded.
    bool IsLoaded();
    // The movies' resets; the count-down can start once more.
    void Reset();
    // Starts the feedback movie's count-down, once per reset however often asked.
    void StartCountdown();
    // Advances both movies (the HUD first) and lets them draw in this frame.
    void Tick(float dt);
    // Pause and resume the cheer and the feedback movie's audio; a repeated call in the same state does
    // nothing.
    void Pause();
    void Unpause();

    void SetPlayerName(u8 player, const char* name);
    void Show(u8 player);
    void Hide(u8 player);
    // The fraction of the dance played; values outside 0 to 1 (and NaN) are dropped.
    void SetTrackProgress(float fraction);
    FlashMovies::HudFlash* GetHUDFlash() const { return hudFlash_; }
    FlashMovies::HudFeedbackFlash* GetHUDFeedbackFlash() const { return hudFeedbackFlash_; }

    // What the score manager reports.
    // A part was scored; `moveScore` is the points of the move in progress so far.
    virtual void PartScore(u8 player, const Score::PartScoreData& part, u32 moveScore);
    // A move was scored; `danceScore` is the player's running dance score. `movePoints` is not shown.
    virtual void MoveScore(u8 player, const Score::MoveScoreData& move, u32 movePoints, u32 danceScore);
    // The dance's last move was scored: the audience cheers.
    virtual void LastMove(u8 player);
    // The performance meter, 0.0 to 1.0.
    virtual void Performance(u8 player, float meter);
    // The grade indicator: a grade, UP, DOWN or Total (the start screen); picks one of the grade's videos.
    virtual void PerformanceScreen(u8 player, Score::MovePoints rating);
    virtual void SetLives(u8 player, u8 lives);
    // The survival limit on the meter, 0.0 to 1.0.
    virtual void SetPerformanceMarker(u8 player, float limit);

protected:
    // A controller without movies, for stand-ins that record what they are told.
    HudController();

private:
    FlashMovies::HudFlash* hudFlash_;
    FlashMovies::HudFeedbackFlash* hudFeedbackFlash_;
    const Tracks::TrackConfig& trackConfig_;
    bool countdownStarted_;
    bool isPaused_;

    static bool preLoaded_;
};

}  // namespace Game
