#pragma once
// The pointer cursor movie, one of the screen manager's permanent movies, fed with pointer input only. Its
// hover-to-press members do nothing on this console: it never reports a press.
#include "App/Flash/AppFlashMovie.h"

namespace QZCore {
namespace Timer {
class Stopwatch;
}
}  // namespace QZCore

namespace FlashMovies {

class CursorFlash : public AppFlashMovie {
public:
    CursorFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~CursorFlash() override;

    void StartHoverTimer(u8 cursor, float delay, float length);
    void StopHoverTimer();
    // Advances the movie, then forgets any press.
    void Advance(float deltaT) override;
    // The cursor a press is reported for, or -1 (all bits) when there is none.
    u32 IsPressed() const { return pressed_ ? activeCursor : u32(-1); }

private:
    QZCore::Timer::Stopwatch* hoverTimer;
    [[maybe_unused]] u8 lastPercent;
    u8 activeCursor;
    [[maybe_unused]] float delayLength_;
    [[maybe_unused]] float hoverLength_;
    bool pressed_;
};

}  // namespace FlashMovies
