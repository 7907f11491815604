#pragma once
// Stand-in for the console's video interface. The display retrace is simulated on the console clock, one
// every field (59.94 Hz, or 50 Hz in the PAL modes), in virtual time as in real time. The post-retrace callback runs at "interrupt time": on the
// video stand-in's own thread, or on the thread that notices the retrace first.
#include <cstdint>

#include "ConsoleSdk/GX.h"

#define VI_NTSC 0
#define VI_PAL 1
#define VI_MPAL 2
#define VI_DEBUG 3
#define VI_DEBUG_PAL 4
#define VI_EURGB60 5

#define VI_INTERLACE 0
#define VI_NON_INTERLACE 1
#define VI_PROGRESSIVE 2

#define VI_FIELD_BELOW 0
#define VI_FIELD_ABOVE 1

typedef void (*VIRetraceCallback)(uint32_t retraceCount);

extern "C" {

void VIInit(void);
void VIConfigure(const GXRenderModeObj* mode);
// Applies the frame buffer and black setting given since the last flush at the next retrace.
void VIFlush(void);
void VIWaitForRetrace(void);
uint32_t VIGetRetraceCount(void);
// The field the next retrace shows in an interlaced mode: VI_FIELD_ABOVE on even retraces, else VI_FIELD_BELOW.
uint32_t VIGetNextField(void);
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback);
void VISetNextFrameBuffer(void* frameBuffer);
void VISetBlack(GXBool black);
uint32_t VIGetTvFormat(void);
uint32_t VIGetScanMode(void);

// Stand-in only: the calling thread is about to block until an interrupt-time callback wakes it (a GPU
// fence): it waits for the next retrace. In virtual time the clock then leaps to the next retrace once
// every other thread waits, rather than stepping through their sleeps.
void VIHostBeginIdleWait(void);
void VIHostEndIdleWait(void);

}  // extern "C"

namespace VIHost {

// Console settings the video interface reports. Defaults from TAVIMO_TV_FORMAT ("NTSC", "PAL" or
// "EURGB60", default NTSC) and TAVIMO_PROGRESSIVE (default off).
void SetTvFormat(uint32_t format);
void SetScanMode(uint32_t scanMode);
// Waits for n retraces (on the main thread in virtual time: moves the clock on by n fields as soon as the
// other threads wait).
void StepRetraces(int n);
// What was configured and shown.
GXRenderModeObj ConfiguredMode();
bool IsConfigured();
const void* ShownFrameBuffer();
bool IsBlack();
int64_t FieldTicks();
// Back to power-on: no callback, nothing configured or shown, and the retrace thread ended (the next VIInit
// starts one) without moving the clock (tests).
void Reset();

}  // namespace VIHost
