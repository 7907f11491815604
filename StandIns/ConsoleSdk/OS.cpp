#include "ConsoleSdk/OS.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "ConsoleSdk/Host.h"

extern "C" {

OSTime OSGetTime(void) { return Host::ClockTicks(); }

OSTick OSGetTick(void) { return static_cast<OSTick>(Host::ClockTicks()); }

void OSReport(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

void OSFatal(GXColor, GXColor, const char* message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message ? message : "");
    std::fflush(stderr);
    std::_Exit(1);
}

}  // extern "C"
