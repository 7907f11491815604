#pragma once
// Stand-in for the console's video interface. The television format comes from a host setting.
#include <cstdint>

enum {
    VI_NTSC = 0,
    VI_PAL = 1,
    VI_MPAL = 2,
    VI_EURGB60 = 3,
};

extern "C" {

// TAVIMO_TV_FORMAT: "NTSC" (default), "PAL", "MPAL" or "EURGB60".
uint32_t VIGetTvFormat(void);

}  // extern "C"
