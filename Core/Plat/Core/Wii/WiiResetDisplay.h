#pragma once
#include "Core/Plat/Core/Wii/ResetPowerOff.h"

namespace QZCore {
namespace Display {
class IDevice;
}
namespace Core {

// The reset handler's fade and blackout on the console's display: the fade is one black quad over the
// whole frame sent into the command stream, the blackout turns the video output black.
class WiiResetDisplay : public IResetDisplay {
public:
    explicit WiiResetDisplay(const Display::IDevice& device) : device_(device) {}

    // Orthographic over the display's pixels, untextured, black with alpha = 255 x progress (clamped to
    // 0..1), blended by source alpha over the frame, no depth test, no culling.
    void DrawFadeOut(float progress) override;
    // VISetBlack on, VIFlush, and one retrace waited for so that the black is on screen.
    void BlackOut() override;

    // The alpha the fade draws with for a progress.
    static u8 FadeAlpha(float progress);

private:
    const Display::IDevice& device_;
};

}  // namespace Core
}  // namespace QZCore
