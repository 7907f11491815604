#include "ConsoleSdk/Host.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "ConsoleSdk/OS.h"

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
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    Clock() { isVirtual = !SettingBool("REALTIME", false); }
};

Clock& TheClock() {
    static Clock clock;
    return clock;
}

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
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.isVirtual) return;
    c.virtualTicks += ticks;
    c.changed.notify_all();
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

}  // namespace Host
