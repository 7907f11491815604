#pragma once
// The end-of-track results screen ("results.swf"): shows the scoring player's result of the dance just
// finished (the dance score counted over into the total, then each bonus in turn, then the grade or, in
// survival, the tracks survived), plays the presenter's feedback video for it when the movie asks, and
// records it: the score goes into the track's local top-ten table (or the survival table) and the per-track
// statistics, each followed by a request to save the player data. Every number comes from the score
// manager's result of the scoring player.
//
// The movie starts the count with "GetResultData"; the screen pushes the values through "_root" functions
// each frame of its Advance. The table and the statistics load and save in the background and are polled.
#include <string>

#include "App/Flash/PlayBinkMovie.h"
#include "App/RichPresence/RichPresenceSettings.h"
#include "App/Scoring/ScoreTypes.h"
#include "App/Scoring/Scoreboard.h"

namespace PlayerData {
class BasePlayer;
}

namespace FlashMovies {

class DialogFlashMovie;

class ResultFlash : public PlayBinkMovie {
public:
    enum ResultsState : u32 {
        RESULTS_INIT = 0,
        RESULTS_SCORE = 1,
        RESULTS_SIGNIN_HOLD = 2,      // online sign-in: never entered on this console
        RESULTS_SIGNIN_DLG_HOLD = 3,  // online sign-in dialog: never entered on this console
        RESULTS_NET_SCORE = 4,
        RESULTS_BONUSES = 5,
        RESULTS_DONE = 6,
    };
    // Progress of the table update and of the statistics update.
    enum SaveState : u32 {
        SCOREBOARD_INIT = 0,
        SCOREBOARD_LOAD = 1,
        SCOREBOARD_SAVE = 2,
        SCOREBOARD_DONE = 3,
    };
    struct CallbackInfo {
        const char* methodName;
        void (ResultFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[2];

    // How long the destructor waits for a table operation still under way before it lets the table go:
    // polls kTableWaitPolls times, kTableWaitSeconds apart.
    static const u32 kTableWaitPolls;
    static const double kTableWaitSeconds;

    // Reports the results moment to the presence hooks and makes the screen's message dialog.
    ResultFlash(const char* fileName, u32 flags, bool asynchLoad);
    // Lets go of the table (after a bounded wait for its operation) and stops the five grade videos.
    ~ResultFlash() override;

    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;
    // The screen's movie and its message dialog have loaded.
    bool IsLoaded() override;
    // Runs the results count, the table update and the statistics update, then advances the movie.
    void Advance(float dt) override;

    // "_root" functions of the movie; the player is the scoring player's slot.
    void SetPlayerName(const std::string& name);
    void SetPlayerScore(u32 score);
    void SetBonusText(const std::string& text);
    void SetBonusValues(u32 bonus);
    void SetTotalScore(u32 total);
    void ShowGrade(u32 grade);
    void ShowSurvivalTrackCount(u32 tracks);
    void PulseBonusValues();
    void PulsePlayerScore();

    // The translation key of a bonus' text; null for a kind without one.
    static const char* BonusText(Score::Bonus bonus);
    // The presenter video collection for a result: by tracks survived in survival mode, else by grade.
    static const char* FeedbackCollection(bool survivalMode, const Score::DanceScoreData& result);

    ResultsState GetState() const { return m_State; }
    SaveState GetScoreboardState() const { return m_ScoreboardState; }
    SaveState GetStatsState() const { return m_StatsState; }
    bool IsSendingResults() const { return m_SendResults; }
    DialogFlashMovie* GetSignInDialog() const { return signInDialog_; }

private:
    void GetResultData(const Args& args);
    void PlayFeedbackVideo(const Args& args);

    void UpdateResults(float dt);
    void UpdateScoreboard();
    void UpdateStatistics();
    // Starts the bonus at m_BonusIndex: its value and text (the first bonus sets its text first), pulse,
    // rate and sound.
    void StartBonus(const std::vector<std::pair<Score::Bonus, u32>>& bonuses, bool textFirst);
    // Queues the table's and the statistics' loads for this result, when the container can be used.
    void StartSaves();
    // The score shown and recorded: the total in survival, else the dance score.
    u32 ResultScore() const;
    // The player in the scoring player's slot; null when the slot is empty.
    PlayerData::BasePlayer* ScoringProfile() const;
    std::string ScoringPlayerName() const;
    void InvokePlayer(const char* path, const QZCore::Scaleform::ASValue& value);

    SaveState m_ScoreboardState;
    SaveState m_StatsState;
    const Score::DanceScoreData* m_ScoreData;
    u32 m_BonusIndex;
    u32 m_CurrentBonus;
    u32 m_BaseScore;
    float m_BonusPerSecond;
    float m_ScoreValue;
    float m_BonusValue;
    float m_TotalValue;
    ResultsState m_State;
    bool m_SendResults;
    bool m_OnlineScorePosted;
    DialogFlashMovie* signInDialog_;
    Score::Scoreboard* m_Scoreboard;
    Score::GlobalStats m_Statistics;
    RichPresence::RichPresenceSettings richPresence_;
};

}  // namespace FlashMovies
