#pragma once
// Host side of the console SDK stand-in: what the console's hardware or its owner would supply.
// Settings are environment variables that all begin with "TAVIMO_" (documented in the README).
#include <cstdint>
#include <string>

namespace Host {

// The value of the host setting TAVIMO_<name>, or the fallback when it is unset or empty.
std::string Setting(const char* name, const std::string& fallback = std::string());
int SettingInt(const char* name, int fallback);
bool SettingBool(const char* name, bool fallback);

// The clock behind the console's time base. In virtual mode (the default for headless runs and tests)
// time only moves when the stand-ins advance it (one display field per simulated retrace, sleeps of the
// main thread); in real mode it follows the host's monotonic clock.
bool ClockIsVirtual();
void SetClockVirtual(bool isVirtual);
// Ticks of the console time base since power-on.
int64_t ClockTicks();
// Moves the virtual clock forward (ignored in real mode) and wakes every thread waiting on it.
void AdvanceClock(int64_t ticks);
// Blocks the calling thread until the clock reaches the given tick count. In virtual mode the wait also
// ends after a short real-time grace, so a thread that nobody advances time for cannot hang the run.
void WaitClockUntil(int64_t ticks);

}  // namespace Host
