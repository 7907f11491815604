#pragma once
#include "Core/Plat/Core/Wii/HomeButtonMenu.h"

namespace QZCore {
namespace Display {
class WiiDevice;
}
namespace Core {

// The HOME Button Menu's view of the console's display: its shape and refresh rate, and the projection,
// model matrix, viewport and scissor the menu library draws with.
class WiiHomeButtonMenuDisplay : public IHomeButtonMenuDisplay {
public:
    explicit WiiHomeButtonMenuDisplay(const Display::WiiDevice& device) : device_(device) {}

    bool IsWidescreen() const override;
    float GetRefreshRate() const override;
    // Orthographic, width x the display's reference height centred on the origin (y up), depth 0..500;
    // identity model matrix; viewport and scissor over the whole display.
    void PrepareMenuDraw(float width) override;

private:
    const Display::WiiDevice& device_;
};

}  // namespace Core
}  // namespace QZCore
