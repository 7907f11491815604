#pragma once
// Remote pointers and game buttons as the Flash player's mouse and key events, sent to one view on changes.
#include "Core/CrossPlat/Math/Vector.h"
#include "Core/CrossPlat/Util/Types.h"

class GFxMovieView;

namespace QZCore {
namespace Display {
class IDevice;
}
namespace Input {
class IPointer;
class IButton;
}  // namespace Input
namespace Scaleform {

class PointerMovieInputBridge {
public:
    PointerMovieInputBridge(GFxMovieView* movie, unsigned long pointerIndex);
    void Reset();
    // The next tick takes an accept or cancel pressed since the last as pressed elsewhere (on a dialog over the
    // movie): it reaches the movie neither as a press nor as its release, and counts once let go.
    void HoldPressed();
    void Tick(const Input::IPointer& pointer, const Display::IDevice& device, const Input::IButton& accept,
              const Input::IButton& cancel);

private:
    GFxMovieView* movie_;
    u32 pointerIndex_;
    Math::Point2<float> position_;
    bool isValid_;
    bool handleAccept_;
    bool acceptPressed_;
    bool cancelPressed_;
    bool holdPressed_;
    bool cancelHeld_;  // cancel pressed elsewhere, not yet let go
    int viewport_[4];  // where the movie was drawn at the last tick: left, top, width, height
};

class ButtonsMovieInputBridge {
public:
    explicit ButtonsMovieInputBridge(GFxMovieView* movie);
    void Tick(const Input::IButton& left, const Input::IButton& right, const Input::IButton& up,
              const Input::IButton& down, const Input::IButton& accept, const Input::IButton& cancel,
              const Input::IButton& num3, const Input::IButton& num4, const Input::IButton& pageUp,
              const Input::IButton& pageDown, const Input::IButton& num1, const Input::IButton& num2,
              const Input::IButton& start);
    // The next tick takes the buttons pressed since the last as pressed elsewhere (on a dialog over the movie):
    // each reaches the movie neither as a key down nor as its key up, and counts once let go. A button the movie
    // already holds down is let go as usual.
    void HoldPressed();

private:
    GFxMovieView* movie_;
    bool pressed_[13];
    bool heldElsewhere_[13];
    bool holdPressed_;
};

}  // namespace Scaleform
}  // namespace QZCore
