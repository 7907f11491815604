#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Display {

// The start-up settings the display reads, with the values the console block of the start-up settings
// defaults to.
struct WiiDisplayConfig {
    enum VideoModes { NTSC = 0x1, PAL = 0x2, PAL60 = 0x4, PROGRESSIVE = 0x8, WIDESCREEN = 0x10 };
    enum EFBSize { EFB_640x456 = 0, EFB_640x480 = 1, EFB_640x456_OR_640x528 = 2, EFB_640x480_OR_640x528 = 3 };
    enum EFBFormat { EFB_RGB8_Z24 = 0, EFB_RGBA6_Z24 = 1 };

    u32 supportedVideoModes = 0x1F;
    EFBSize efbSize = EFB_640x456;
    EFBFormat efbFormat = EFB_RGB8_Z24;
    u32 gxFifoSize = 0x10000;
};

}  // namespace Display
}  // namespace QZCore
