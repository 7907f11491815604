#pragma once
// Stand-in for the console's system settings (the player's choices in the console menus).
#include <cstdint>

#define SC_ASPECT_RATIO_4x3 0
#define SC_ASPECT_RATIO_16x9 1

extern "C" {

// TAVIMO_ASPECT: "16:9" for a widescreen television, anything else 4:3 (default).
uint8_t SCGetAspectRatio(void);
// TAVIMO_EURGB60: on when the console may send 60 Hz to a PAL television (default off).
uint8_t SCGetEuRgb60Mode(void);

}  // extern "C"

namespace SCHost {
// Overrides for tests; -1 goes back to the host setting.
void SetAspectRatio(int aspect);
void SetEuRgb60Mode(int mode);
}  // namespace SCHost
