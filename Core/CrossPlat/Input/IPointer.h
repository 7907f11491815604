#pragma once
#include "Core/CrossPlat/Math/Vector.h"

namespace QZCore {
namespace Input {

// Something that points at the screen.
class IPointer {
public:
    // Fills the pointed screen position and returns true; false (position untouched) when the pointer is
    // not on the screen.
    virtual bool GetScreenPosition(Math::Point2<float>* position) const = 0;
    virtual ~IPointer() {}
};

// A pointer held in the hand: it also knows how far away and how turned it is.
class IHandHeldPointer : public virtual IPointer {
public:
    ~IHandHeldPointer() override {}
    virtual bool GetDistance(float* distance) const = 0;
    virtual bool GetOrientation(Math::Vector2<float>* orientation) const = 0;
    bool GetScreenPosition(Math::Point2<float>* position) const override = 0;
};

}  // namespace Input
}  // namespace QZCore
