/*
 * Converts a Nunchuk's part of a remote's sample into stick, button and acceleration values. Stick
 * and buttons come from the processed KPAD sample, the acceleration from the raw status, scaled by
 * the driver's gravity unit and smoothed by one filter per axis. Connected puts the outputs back
 * to rest.
 */
#include "Core/Plat/Input/Wii/WiiNunchuk.h"

#include "ConsoleSdk/KPAD.h"

namespace QZCore {
namespace Input {

WiiNunchuk::WiiNunchuk()
    : stick_(0.5f),
      accelerometer_(2.1f),
      filterX_(0.015f, 0.05f, 0.3f),
      filterY_(0.015f, 0.05f, 0.3f),
      filterZ_(0.015f, 0.05f, 0.3f) {}

void WiiNunchuk::Connected() {
    stick_.SetPosition(Math::Vector2<float>(0.0f, 0.0f));
    buttonC_.SetPressed(false);
    buttonZ_.SetPressed(false);
    accelerometer_.SetValue(Math::Vector3<float>(0.0f, 0.0f, 0.0f));
}

// With another device attached, all outputs keep their last values; with an unsuitable raw format,
// only the acceleration does.
void WiiNunchuk::Tick(const KPADStatus& sample, u32 channel, const KPADUnifiedWpadStatus& raw) {
    if (sample.dev_type != WPAD_DEV_FREESTYLE) return;
    const KPADVec2& stick = sample.ex_status.fs.stick;
    stick_.SetPosition(Math::Vector2<float>(stick.x, -stick.y));
    buttonC_.SetPressed((sample.hold & WPAD_BUTTON_C) != 0);
    buttonZ_.SetPressed((sample.hold & WPAD_BUTTON_Z) != 0);
    bool nunchukDevice = raw.dev == WPAD_DEV_FREESTYLE || raw.dev == WPAD_DEV_MPLS_FREESTYLE;
    // In the Motion Plus format both stat bits, 0x01 and 0x40, must be set before the acceleration
    // is used.
    bool accFormat = raw.fmt == WPAD_FMT_FREESTYLE_ACC || raw.fmt == WPAD_FMT_FREESTYLE_ACC_DPD ||
                     (raw.fmt == WPAD_FMT_MOTION_PLUS && (raw.stat & 0x01) && (raw.stat & 0x40));
    if (!nunchukDevice || !accFormat) return;
    WPADAccGravityUnit unit;
    WPADGetAccGravityUnit(static_cast<int32_t>(channel), WPAD_DEV_FREESTYLE, &unit);
    float ux = unit.x, uy = unit.y, uz = unit.z;
    // The product is zero as soon as one unit is, and all three are then replaced so that no
    // division by zero follows. With 200, a raw reading of 200 becomes 1.0.
    if (ux * uy * uz == 0.0f) ux = uy = uz = 200.0f;
    filterX_.AddSample(raw.fsAccX / ux);
    filterY_.AddSample(raw.fsAccY / uy);
    filterZ_.AddSample(raw.fsAccZ / uz);
    // The axes are rearranged: the second output is the negated raw z, the third is raw y.
    accelerometer_.SetValue(Math::Vector3<float>(filterX_.GetValue(), -filterZ_.GetValue(), filterY_.GetValue()));
}

}  // namespace Input
}  // namespace QZCore
