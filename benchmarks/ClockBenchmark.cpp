// The console clock stand-in's two ways of running work on the virtual clock, meant to be run on one host
// processor (taskset -c N), as the game's runs on one core are; the process's voluntary context switches per
// item are reported beside the time.
// BM_ClockHandOver: work done by a thread of its own. The main thread and one clock thread take turns through a
// ClockCondition (as the console's semaphores do), 1,000 turns an iteration; the time per hand-over is the wall
// time over the 2,000 hand-overs, each a switch between host threads. A piece of work on a thread of its own
// costs two of them (there and back).
// BM_ClockAlarm: work that falls due as an alarm (as the audio DSP's frames do): a periodic alarm every 100 µs of
// console time, delivered at interrupt time, on the interrupt stack, by the thread that moves the clock; 1,000
// alarms an iteration, the time per alarm. /0: the main thread sleeps one period at a time, so that each alarm
// is a stop of its own and a switch to the interrupt stack and back; /1: it sleeps the 1,000 periods at once,
// and the clock goes through them in one advance, one switch for all (as it goes through the frames on its way
// to a display retrace).
// Left out: the work itself (the handler counts, a turn passes a number), and starting and ending the thread
// or arming the alarm.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <mutex>
#include <thread>

#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/OS.h"

namespace {

struct Turns {
    std::mutex mutex;
    Host::ClockCondition changed;
    uint64_t turn = 0;  // odd: the clock thread's turn
    bool stop = false, stopped = false;
};

long VoluntarySwitches() {
    rusage use = {};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_nvcsw;
}

// The clock thread's turn: it passes the turn back once the main thread passed it.
void Pass(Turns& t) {
    ++t.turn;
    t.changed.NotifyAll();
}

void BM_ClockHandOver(benchmark::State& state) {
    const int kTurns = 1000;
    Host::SetClockVirtual(true);
    Turns t;
    std::thread other = Host::StartClockThread([&t] {
        std::unique_lock<std::mutex> lock(t.mutex);
        for (;;) {
            t.changed.Wait(lock, [&t] { return t.turn % 2 == 1 || t.stop; });
            if (t.stop) break;
            Pass(t);
        }
        t.stopped = true;
        t.changed.NotifyAll();
    });
    long switches = 0;
    for (auto _ : state) {
        const long before = VoluntarySwitches();
        std::unique_lock<std::mutex> lock(t.mutex);
        for (int i = 0; i < kTurns; ++i) {
            Pass(t);
            t.changed.Wait(lock, [&t] { return t.turn % 2 == 0; });
        }
        switches += VoluntarySwitches() - before;
    }
    {
        // The clock thread ends on a turn of its own; the main thread waits for it the clock's way, then joins it.
        std::unique_lock<std::mutex> lock(t.mutex);
        t.stop = true;
        t.changed.NotifyAll();
        t.changed.Wait(lock, [&t] { return t.stopped; });
    }
    other.join();
    const double handOvers = 2.0 * kTurns * static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(handOvers));
    state.counters["switches_per_hand_over"] = static_cast<double>(switches) / handOvers;
}

void CountAlarm(OSAlarm* alarm, OSContext*) { ++*static_cast<uint64_t*>(OSGetAlarmUserData(alarm)); }

void BM_ClockAlarm(benchmark::State& state) {
    const int kAlarms = 1000;
    const bool inOneAdvance = state.range(0) != 0;
    const OSTime period = OSMicrosecondsToTicks(100);
    Host::SetClockVirtual(true);
    uint64_t fired = 0;
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAlarmUserData(&alarm, &fired);
    OSSetPeriodicAlarm(&alarm, OSGetTime() + period, period, &CountAlarm);
    long switches = 0;
    for (auto _ : state) {
        const long before = VoluntarySwitches();
        if (inOneAdvance) {
            OSSleepTicks(period * kAlarms);
        } else {
            for (int i = 0; i < kAlarms; ++i) OSSleepTicks(period);
        }
        switches += VoluntarySwitches() - before;
    }
    OSCancelAlarm(&alarm);
    const double alarms = static_cast<double>(kAlarms) * static_cast<double>(state.iterations());
    if (static_cast<double>(fired) != alarms) state.SkipWithError("an alarm was not delivered");
    state.SetItemsProcessed(static_cast<int64_t>(alarms));
    state.counters["switches_per_alarm"] = static_cast<double>(switches) / alarms;
}

BENCHMARK(BM_ClockHandOver)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClockAlarm)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
