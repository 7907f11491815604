#include "ConsoleSdk/Host.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <new>
#include <thread>

#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSInternal.h"

namespace Host {

std::string Setting(const char* name, const std::string& fallback) {
    std::string key = std::string("TAVIMO_") + name;
    const char* value = std::getenv(key.c_str());
    if (!value || !*value) return fallback;
    return value;
}

int SettingInt(const char* name, int fallback) {
    std::string value = Setting(name);
    if (value.empty()) return fallback;
    char* end = nullptr;
    long v = std::strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || *end != '\0') return fallback;
    return static_cast<int>(v);
}

bool SettingBool(const char* name, bool fallback) {
    std::string value = Setting(name);
    if (value.empty()) return fallback;
    return value == "1" || value == "true" || value == "yes" || value == "on";
}

namespace {

struct Clock {
    std::mutex mutex;
    std::condition_variable changed;
    bool isVirtual;
    int64_t virtualTicks = 0;
    int64_t calendarOffset = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    Clock() {
        isVirtual = !SettingBool("REALTIME", false);
        int64_t seconds = 0;
        if (!ParseCalendar(Setting("CLOCK_START"), &seconds)) {
            if (isVirtual) {
                seconds = CalendarSeconds(2012, 1, 1, 12, 0, 0);
            } else {
                std::time_t now = std::time(nullptr);
                std::tm local{};
                localtime_r(&now, &local);
                seconds = CalendarSeconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                          local.tm_min, local.tm_sec);
            }
        }
        calendarOffset = seconds * static_cast<int64_t>(OS_TIMER_CLOCK);
    }
};

Clock& TheClock() {
    // Never destroyed: the retrace and interrupt threads wait on it until the process ends. It lives in
    // static storage rather than on the heap, whose blocks may belong to the game's memory.
    alignas(Clock) static unsigned char storage[sizeof(Clock)];
    static Clock* clock = new (storage) Clock();
    return *clock;
}

// Built while the process starts, single-threaded and before the game's memory exists: its settings strings
// must not be allocated later by whichever console thread first reads the time, racing the main thread's
// set-up of the heaps.
const bool gClockBuilt = (TheClock(), true);

int64_t RealTicks(Clock& c) {
    auto elapsed = std::chrono::steady_clock::now() - c.start;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    // 60.75 ticks per microsecond.
    return static_cast<int64_t>(static_cast<double>(ns) * (OS_TIMER_CLOCK / 1e9));
}

}  // namespace

bool ClockIsVirtual() {
    Clock& c = TheClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.isVirtual;
}

void SetClockVirtual(bool isVirtual) {
    Clock& c = TheClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.isVirtual == isVirtual) return;
    if (isVirtual) {
        c.virtualTicks = RealTicks(c);
    } else {
        // Carry on from the virtual time so the clock never runs backwards.
        c.start = std::chrono::steady_clock::now() -
                  std::chrono::nanoseconds(static_cast<int64_t>(c.virtualTicks / (OS_TIMER_CLOCK / 1e9)));
    }
    c.isVirtual = isVirtual;
    c.changed.notify_all();
}

int64_t ClockTicks() {
    Clock& c = TheClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.isVirtual ? c.virtualTicks : RealTicks(c);
}

void AdvanceClock(int64_t ticks) {
    if (ticks <= 0) return;
    Clock& c = TheClock();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (!c.isVirtual) return;
        c.virtualTicks += ticks;
        c.changed.notify_all();
    }
    OSStandIn::ClockAdvanced();
}

void WaitClockUntil(int64_t ticks) {
    Clock& c = TheClock();
    std::unique_lock<std::mutex> lock(c.mutex);
    if (c.isVirtual) {
        // A short real-time grace keeps a waiter from hanging when no one moves the clock.
        c.changed.wait_for(lock, std::chrono::milliseconds(2), [&] { return !c.isVirtual || c.virtualTicks >= ticks; });
        if (c.isVirtual) return;
    }
    int64_t now = RealTicks(c);
    if (ticks > now) {
        lock.unlock();
        std::this_thread::sleep_for(
            std::chrono::nanoseconds(static_cast<int64_t>((ticks - now) / (OS_TIMER_CLOCK / 1e9))));
    }
}

int64_t CalendarOffsetTicks() {
    Clock& c = TheClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.calendarOffset;
}

int64_t LocalTimeSeconds() { return (CalendarOffsetTicks() + ClockTicks()) / static_cast<int64_t>(OS_TIMER_CLOCK); }

void SetLocalTimeSeconds(int64_t secondsSince2000) {
    int64_t now = ClockTicks();
    Clock& c = TheClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Keep the tick phase within the second so that the calendar shows exactly the given second.
    int64_t perSecond = static_cast<int64_t>(OS_TIMER_CLOCK);
    c.calendarOffset = secondsSince2000 * perSecond - (now - now % perSecond);
}

int64_t CalendarSeconds(int year, int month, int day, int hour, int minute, int second) {
    // Days from the civil date (March-based year so that the leap day ends the year).
    int y = year - (month <= 2 ? 1 : 0);
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    int mp = (month + 9) % 12;
    int doy = (153 * mp + 2) / 5 + day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    int64_t daysSince1970 = static_cast<int64_t>(era) * 146097 + doe - 719468;
    const int64_t days1970To2000 = 10957;
    return (daysSince1970 - days1970To2000) * 86400 + hour * 3600 + minute * 60 + second;
}

bool ParseCalendar(const std::string& text, int64_t* secondsSince2000) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char separator = ' ';
    int consumed = 0;
    int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%n%c%2d:%2d%n:%2d%n", &year, &month, &day, &consumed,
                             &separator, &hour, &minute, &consumed, &second, &consumed);
    if (fields < 3 || (fields > 3 && fields < 6) || (fields > 3 && separator != ' ' && separator != 'T')) {
        return false;
    }
    if (static_cast<size_t>(consumed) != text.size()) return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 || hour < 0 ||
        minute < 0 || second < 0) {
        return false;
    }
    *secondsSince2000 = CalendarSeconds(year, month, day, hour, minute, second);
    return true;
}

}  // namespace Host
