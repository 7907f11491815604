#pragma once
#include "Core/CrossPlat/Input/IPointer.h"
#include "Core/CrossPlat/Timer/ITimer.h"
#include "Core/CrossPlat/Util/Types.h"

struct KPADStatus;

namespace QZCore {
namespace Input {

// The remote's infrared pointer. The camera runs only while the game keeps asking for the pointer.
class WiiPointer : public IHandHeldPointer {
public:
    WiiPointer(u32 channel, u32 screenWidth, u32 screenHeight, const Timer::ITimer& timer);
    ~WiiPointer() override;
    WiiPointer(const WiiPointer&) = delete;
    WiiPointer& operator=(const WiiPointer&) = delete;

    bool GetDistance(float* distance) const override;
    bool GetOrientation(Math::Vector2<float>* orientation) const override;
    // Pixels from the top left corner of the display.
    bool GetScreenPosition(Math::Point2<float>* position) const override;

    void Connected() { isValid_ = false; }
    void Tick(const KPADStatus& sample);

private:
    void MarkRead() const;

    u32 channel_;
    u32 screenWidth_;
    u32 screenHeight_;
    bool isValid_;
    Math::Point2<float> position_;
    float distance_;
    Math::Vector2<float> orientation_;
    const Timer::ITimer& timer_;
    Timer::IStopwatch* timeSinceLastRead_;
    mutable bool wasRead_;
};

}  // namespace Input
}  // namespace QZCore
