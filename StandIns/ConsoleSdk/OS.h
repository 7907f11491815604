#pragma once
// Stand-in for the console operating system's calls, written from what the engine expects of each.
#include <cstdint>

typedef int64_t OSTime;
typedef uint32_t OSTick;

// The time base runs at a quarter of the 243 MHz bus clock.
#define OS_BUS_CLOCK 243000000u
#define OS_TIMER_CLOCK (OS_BUS_CLOCK / 4)
#define OSSecondsToTicks(s) ((OSTime)(s) * (OSTime)OS_TIMER_CLOCK)
#define OSMillisecondsToTicks(ms) ((OSTime)(ms) * (OSTime)(OS_TIMER_CLOCK / 1000))
#define OSMicrosecondsToTicks(us) (((OSTime)(us) * (OSTime)(OS_TIMER_CLOCK / 125000)) / 8)
#define OSTicksToSeconds(t) ((OSTime)(t) / (OSTime)OS_TIMER_CLOCK)
#define OSTicksToMilliseconds(t) ((OSTime)(t) / (OSTime)(OS_TIMER_CLOCK / 1000))
#define OSTicksToMicroseconds(t) (((OSTime)(t) * 8) / (OSTime)(OS_TIMER_CLOCK / 125000))

extern "C" {

OSTime OSGetTime(void);
OSTick OSGetTick(void);

// Prints to the host's standard output (the console's debug output).
void OSReport(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The console's fatal screen: the text in the foreground colour over the background colour. The stand-in
// prints the text on stderr and ends the process with a non-zero status.
typedef struct GXColor {
    uint8_t r, g, b, a;
} GXColor;
[[noreturn]] void OSFatal(GXColor foreground, GXColor background, const char* message);

}  // extern "C"
