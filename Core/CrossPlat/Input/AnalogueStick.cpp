/*
 * Turns a stick position into four one-sided button values that share one threshold, rewriting
 * both buttons of an axis on each update so that no old direction stays pressed.
 */
#include "Core/CrossPlat/Input/AnalogueStick.h"

namespace QZCore {
namespace Input {

AnalogueStick::AnalogueStick(float threshold)
    : buttonLeft_(threshold),
      buttonRight_(threshold),
      buttonUp_(threshold),
      buttonDown_(threshold),
      position_(0.0f, 0.0f) {}

void AnalogueStick::SetPosition(const Math::Vector2<float>& position) {
    position_.x = position.x;
    if (position.x > 0.0f) {
        buttonRight_.SetValue(position.x);
        buttonLeft_.SetValue(0.0f);
    } else {
        buttonRight_.SetValue(0.0f);
        // Negated because buttons compare magnitudes: x = -0.5 makes left read 0.5.
        buttonLeft_.SetValue(-position.x);
    }
    position_.y = position.y;
    if (position.y > 0.0f) {
        buttonDown_.SetValue(position.y);
        buttonUp_.SetValue(0.0f);
    } else {
        buttonDown_.SetValue(0.0f);
        buttonUp_.SetValue(-position.y);
    }
}

}  // namespace Input
}  // namespace QZCore
