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
};

class ButtonsMovieInputBridge {
public:
    explicit ButtonsMovieInputBridge(GFxMovieView* movie);
    void Tick(const Input::IButton& left, const Input::IButton& right, const Input::IButton& up,
              const Input::IButton& down, const Input::IButton& accept, const Input::IButton& cancel,
              const Input::IButton& num3, const Input::IButton& num4, const Input::IButton& pageUp,
              const Input::IButton& pageDown, const Input::IButton& num1, const Input::IButton& num2,
              const Input::IButton& start);

private:
    GFxMovieView* movie_;
    bool pressed_[13];
};

}  // namespace Scaleform
}  // namespace QZCore
