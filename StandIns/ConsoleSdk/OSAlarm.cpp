#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/HostMemory.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSInternal.h"

// Armed alarms live in one list guarded by the interrupt lock. With the virtual clock they are delivered by
// the thread that moves the clock (as the hardware interrupts whichever thread runs); with the real clock a
// host thread delivers them. Either way their handlers run at interrupt time, on the interrupt stack.

namespace {

struct Alarms {
    Host::HostVector<OSAlarm*> armed;  // guarded by the interrupt lock
    uint64_t nextOrder = 1;
    std::mutex wakeLock;
    std::condition_variable wake;
    bool threadStarted = false;
    // The earliest fire time, for the virtual clock to stop at; updated under the interrupt lock.
    std::atomic<int64_t> nextFire{INT64_MAX};
};

// The delivering thread may outlive static destruction.
Alarms& TheAlarms() { return Host::ProcessObject<Alarms>(); }

// Called with the interrupt lock held whenever the armed list changed.
void UpdateNextFire(Alarms& a) {
    OSTime next = INT64_MAX;
    for (OSAlarm* alarm : a.armed) next = std::min(next, alarm->fire);
    a.nextFire = next;
}

void RealTimeDeliveryLoop() {
    Alarms& a = TheAlarms();
    for (;;) {
        std::chrono::microseconds wait(10000);
        if (!Host::ClockIsVirtual()) {
            BOOL level = OSDisableInterrupts();
            OSStandIn::RunAtInterruptTime(&OSStandIn::DispatchAlarmsHere, nullptr);
            OSTime now = OSGetTime();
            for (OSAlarm* alarm : a.armed) {
                OSTime until = OSTicksToMicroseconds(alarm->fire - now);
                if (until < wait.count()) wait = std::chrono::microseconds(until > 0 ? until : 0);
            }
            OSRestoreInterrupts(level);
        }
        std::unique_lock<std::mutex> lock(a.wakeLock);
        a.wake.wait_for(lock, wait);
    }
}

void Arm(OSAlarm* alarm, OSTime fire, OSTime period, OSAlarmHandler handler) {
    Alarms& a = TheAlarms();
    BOOL level = OSDisableInterrupts();
    if (!alarm->armed) a.armed.push_back(alarm);
    alarm->handler = handler;
    alarm->fire = fire;
    alarm->period = period;
    alarm->order = a.nextOrder++;
    alarm->armed = true;
    UpdateNextFire(a);
    OSRestoreInterrupts(level);
    // Every thread that takes part in the virtual clock may already wait: the alarm is a new stop.
    Host::PokeClock();
    std::lock_guard<std::mutex> lock(a.wakeLock);
    if (!a.threadStarted) {
        a.threadStarted = true;
        std::thread(RealTimeDeliveryLoop).detach();
    }
    a.wake.notify_all();
}

// The soonest an alarm armed now may fall due. Armed at interrupt time (a handler setting its own alarm again, once
// or periodically) to fall due at once, an alarm falls due at the next tick of the clock, as the hardware's timer
// would fire it: due now, it would be delivered again and again while the clock stood still.
OSTime SoonestFire(OSTime now) { return OSStandIn::AtInterruptTime() ? now + 1 : now; }

}  // namespace

namespace OSStandIn {

int64_t NextAlarmTime() { return TheAlarms().nextFire.load(); }

void DispatchAlarms() {
    Alarms& a = TheAlarms();
    OSContext context{0};
    // An alarm set while the alarms are delivered (a handler setting its own alarm again) waits for the next
    // delivery: with the real clock, one set to fall due at once would be due again before this one looked again,
    // and the delivery would never end.
    const uint64_t setBefore = a.nextOrder;
    for (;;) {
        OSTime now = OSGetTime();
        OSAlarm* due = nullptr;
        for (OSAlarm* alarm : a.armed) {
            if (alarm->fire > now || alarm->order >= setBefore) continue;
            if (!due || alarm->fire < due->fire || (alarm->fire == due->fire && alarm->order < due->order)) due = alarm;
        }
        if (!due) {
            UpdateNextFire(a);
            return;
        }
        if (due->period > 0) {
            due->fire += due->period;
        } else {
            due->armed = false;
            for (auto it = a.armed.begin(); it != a.armed.end(); ++it) {
                if (*it == due) {
                    a.armed.erase(it);
                    break;
                }
            }
        }
        if (due->handler) {
            Host::DueWork work("an alarm's handler", reinterpret_cast<const void*>(due->handler));
            due->handler(due, &context);
        }
    }
}

}  // namespace OSStandIn

extern "C" {

void OSCreateAlarm(OSAlarm* alarm) {
    alarm->handler = nullptr;
    alarm->fire = 0;
    alarm->period = 0;
    alarm->order = 0;
    alarm->armed = false;
    alarm->userData = nullptr;
}

void OSSetAlarm(OSAlarm* alarm, OSTime ticks, OSAlarmHandler handler) {
    const OSTime now = OSGetTime();
    Arm(alarm, std::max(now + ticks, SoonestFire(now)), 0, handler);
}

void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler) {
    if (period <= 0) {
        OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255}, "OSSetPeriodicAlarm: the period must be positive");
    }
    const OSTime now = OSGetTime();
    OSTime fire = start;
    if (fire < now) fire += ((now - fire + period - 1) / period) * period;
    Arm(alarm, std::max(fire, SoonestFire(now)), period, handler);
}

void OSCancelAlarm(OSAlarm* alarm) {
    Alarms& a = TheAlarms();
    BOOL level = OSDisableInterrupts();
    if (alarm->armed) {
        alarm->armed = false;
        for (auto it = a.armed.begin(); it != a.armed.end(); ++it) {
            if (*it == alarm) {
                a.armed.erase(it);
                break;
            }
        }
        UpdateNextFire(a);
    }
    OSRestoreInterrupts(level);
}

void OSSetAlarmUserData(OSAlarm* alarm, void* data) { alarm->userData = data; }

void* OSGetAlarmUserData(const OSAlarm* alarm) { return alarm->userData; }

}  // extern "C"
