#pragma once
// The head-up display over the dance ("flash/hud.swf"): a left and a right player slot (0 and 1) with name,
// total score, performance bar and marker, multiplier, bonus and survival lives, and one track progress bar.
// Everything is passed on to the movie's script functions; the total score is counted up a step at a time
// towards the last value given, and the performance bar is sent only when it changes.
#include "App/Flash/GameConfigFlash.h"

namespace FlashMovies {

class HudFlash : public GameConfigFlash {
public:
    static const u32 kSlots = 2;
    // One count-up step per this much time, at most one step per advance.
    static constexpr float kScoreStepTime = 0.0125f;

    HudFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~HudFlash() override;

    // The movie player's reset, then "_root.resetPlayer" for slot 0 and slot 1. The counted scores stay.
    void Reset() override;
    // One count-up step when its time has come, then the movie's advance.
    void Advance(float deltaT) override;

    void SetPlayerName(u8 player, const char* name);
    // Sent only when `percent` differs from the slot's last value (which starts at 0).
    void SetPerformanceBar(u8 player, float percent);
    void SetPerformanceMarker(u8 player, float percent);
    void SetPlayerMultiplyer(u8 player, u32 multiplier);
    void SetPlayerBonusScore(u8 player, u32 bonus);
    // The total to count up to; the count-up sends it.
    void SetPlayerTotalScore(u8 player, u32 total);
    void SetTrackProgress(float progress);
    void SetPlayerVisible(u8 player, bool visible);
    void SetPlayerLives(u8 player, u32 lives);
    void EndPlayerMove(u8 player);

    // The total the slot is shown now (as sent to the movie).
    u32 GetDisplayedScore(u8 player) const;

private:
    void Send(const char* path, Args& args);
    void StepScore(u8 player);

    u32 currentScore_[kSlots];
    float displayedScore_[kSlots];
    float lastPerformanceScore_[kSlots];
    float scoreUpdateTimer;
};

}  // namespace FlashMovies
