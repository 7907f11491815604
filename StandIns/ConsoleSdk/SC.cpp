#include "ConsoleSdk/SC.h"

#include <atomic>

#include "ConsoleSdk/Host.h"

namespace {
std::atomic<int> gAspect{-1};
std::atomic<int> gEuRgb60{-1};
}  // namespace

extern "C" {

uint8_t SCGetAspectRatio(void) {
    const int forced = gAspect.load();
    if (forced >= 0) return static_cast<uint8_t>(forced);
    return Host::Setting("ASPECT") == "16:9" ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3;
}

uint8_t SCGetEuRgb60Mode(void) {
    const int forced = gEuRgb60.load();
    if (forced >= 0) return static_cast<uint8_t>(forced);
    return Host::SettingBool("EURGB60", false) ? 1 : 0;
}

}  // extern "C"

namespace SCHost {
void SetAspectRatio(int aspect) { gAspect = aspect; }
void SetEuRgb60Mode(int mode) { gEuRgb60 = mode; }
}  // namespace SCHost
