/*
 * Feeds the dance's values to the display movie along two paths. Most setters turn their arguments
 * into script values and send them at once through Send. A total score is only stored in
 * currentScore_; Advance runs a timer that lets StepScore move displayedScore_ towards it and send
 * each new value.
 */
#include "App/Flash/HudFlash.h"

namespace FlashMovies {

namespace {

using QZCore::Scaleform::ASValue;

// A player index as the movie takes it.
ASValue Player(u8 player) { return ASValue(static_cast<u32>(player)); }

// A shown total as a whole number of points. The largest totals round up to 2^32 as floats: they show as the
// largest whole number.
u32 Whole(float score) { return score >= 4294967296.0f ? 0xFFFFFFFFu : static_cast<u32>(score); }

}  // namespace

HudFlash::HudFlash(const char* fileName, u32 flags, bool asynchLoad)
    : GameConfigFlash(fileName, flags, asynchLoad),
      currentScore_{0, 0},
      displayedScore_{0.0f, 0.0f},
      lastPerformanceScore_{0.0f, 0.0f},
      scoreUpdateTimer(0.0f) {}

HudFlash::~HudFlash() {}

void HudFlash::Send(const char* path, Args& args) { Invoke(path, args, nullptr); }

// A null name is sent as empty text.
void HudFlash::SetPlayerName(u8 player, const char* name) {
    Args args{Player(player), ASValue(name ? name : "")};
    Send("_root.setPlayerName", args);
}

void HudFlash::SetPerformanceBar(u8 player, float percent) {
    // The movie has two slots; another index has no bar to store or send.
    if (player >= kSlots || percent == lastPerformanceScore_[player]) return;
    // Remembered before sending, so repeating the same value on each frame makes no further script
    // calls.
    lastPerformanceScore_[player] = percent;
    // Here and in SetPerformanceMarker the slot goes out as a float, where the other calls send a
    // whole number.
    Args args{ASValue(static_cast<float>(player)), ASValue(percent)};
    Send("_root.setPerformanceBar", args);
}

void HudFlash::SetPerformanceMarker(u8 player, float percent) {
    Args args{ASValue(static_cast<float>(player)), ASValue(percent)};
    Send("_root.setPerformanceMarker", args);
}

void HudFlash::SetPlayerMultiplyer(u8 player, u32 multiplier) {
    Args args{Player(player), ASValue(multiplier)};
    Send("_root.setPlayerMultiplier", args);
}

void HudFlash::SetPlayerBonusScore(u8 player, u32 bonus) {
    Args args{Player(player), ASValue(bonus)};
    Send("_root.setPlayerBonusScore", args);
}

// Nothing is sent here, and a later total simply replaces the goal of a count-up under way.
void HudFlash::SetPlayerTotalScore(u8 player, u32 total) {
    if (player >= kSlots) return;
    currentScore_[player] = total;
}

void HudFlash::SetTrackProgress(float progress) {
    Args args{ASValue(progress)};
    Send("_root.setTrackProgress", args);
}

void HudFlash::SetPlayerVisible(u8 player, bool visible) {
    Args args{Player(player), ASValue(visible)};
    Send("_root.setPlayerVisible", args);
}

void HudFlash::SetPlayerLives(u8 player, u32 lives) {
    Args args{Player(player), ASValue(lives)};
    Send("_root.setPlayerLives", args);
}

void HudFlash::EndPlayerMove(u8 player) {
    Args args{Player(player)};
    Send("_root.endPlayerMove", args);
}

u32 HudFlash::GetDisplayedScore(u8 player) const { return player < kSlots ? Whole(displayedScore_[player]) : 0; }

// Each step covers a tenth of the remaining gap: from 0 towards 100 it shows 10, 19, then 27 for
// 27.1.
void HudFlash::StepScore(u8 player) {
    const u32 target = currentScore_[player];
    float shown = displayedScore_[player];
    // Compares whole numbers, as the movie shows them; when they match there is nothing to send.
    if (Whole(shown) == target) return;
    const float goal = static_cast<float>(target);
    shown += 0.1f * (goal - shown);
    // Within a point of a rising total, and at once for a lower one.
    if (shown + 1.0f > goal) shown = goal;
    displayedScore_[player] = shown;
    Args args{Player(player), ASValue(Whole(shown))};
    Send("_root.setPlayerTotalScore", args);
}

void HudFlash::Advance(float deltaT) {
    scoreUpdateTimer += deltaT;
    if (scoreUpdateTimer >= kScoreStepTime) {
        // Subtracts the step time instead of clearing the timer, so the rest counts on: an advance
        // of 0.03 makes one step and leaves 0.0175.
        scoreUpdateTimer -= kScoreStepTime;
        for (u8 i = 0; i < kSlots; ++i) StepScore(i);
    }
    GameConfigFlash::Advance(deltaT);
}

void HudFlash::Reset() {
    // The player's reset comes first, so that resetPlayer acts on the movie as it stands
    // afterwards.
    QZCore::Scaleform::MoviePlayer::Reset();
    for (u8 i = 0; i < kSlots; ++i) {
        Args args{Player(i)};
        Send("_root.resetPlayer", args);
    }
}

}  // namespace FlashMovies
