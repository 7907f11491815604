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

// The console's calendar: the time base counts from 2000-01-01 00:00:00 of the console's local time.
// At power-on it reads TAVIMO_CLOCK_START ("YYYY-MM-DD HH:MM:SS", the console's local time) when set, else
// the host's local time with the real clock, else a fixed start (2012-01-01 12:00:00) with the virtual one.
// Seconds since 2000-01-01 00:00:00 that the calendar shows now.
int64_t LocalTimeSeconds();
// Sets the calendar so that it shows the given seconds since 2000-01-01 00:00:00 now (the clock goes on
// from there).
void SetLocalTimeSeconds(int64_t secondsSince2000);
// Ticks from the calendar's epoch to power-on: OSGetTime() is this plus ClockTicks().
int64_t CalendarOffsetTicks();
// Seconds since 2000-01-01 00:00:00 of a calendar date and time (proleptic Gregorian).
int64_t CalendarSeconds(int year, int month, int day, int hour, int minute, int second);
// Parses "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" ('T' may stand for the space).
bool ParseCalendar(const std::string& text, int64_t* secondsSince2000);

}  // namespace Host
