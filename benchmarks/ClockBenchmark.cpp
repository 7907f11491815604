// The console clock stand-in's hand-over of the processor between the threads that take part in the virtual
// clock: the main thread and one clock thread take turns through a ClockCondition (as the console's
// semaphores do), 1,000 turns an iteration; the time per hand-over is the wall time over the 2,000 hand-overs.
// Meant to be run on one host processor (taskset -c N), where every hand-over is a switch between host
// threads, as in the game's runs on one core; the process's voluntary context switches per hand-over are
// reported beside it. BM_ClockHandOverTurnTaken: the same turns, the clock thread's taken by the main thread
// in its place (Host::TakeTurnsFor, as the sound mixer's are), its host thread asleep. Left out: starting and
// ending the clock thread.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <mutex>
#include <thread>

#include "ConsoleSdk/Host.h"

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

void TakenTurn(void* p) {
    Turns& t = *static_cast<Turns*>(p);
    std::unique_lock<std::mutex> lock(t.mutex);
    for (;;) {
        // The stop comes with the real clock, where the thread sees it itself.
        while (t.turn % 2 == 0) {
            if (t.changed.WaitTurn(lock)) return;
        }
        Pass(t);
    }
}

void HandOvers(benchmark::State& state, bool turnTaken) {
    const int kTurns = 1000;
    Host::SetClockVirtual(true);
    Turns t;
    std::thread other = Host::StartClockThread([&t, turnTaken] {
        if (turnTaken) Host::TakeTurnsFor(&TakenTurn, &t);
        std::unique_lock<std::mutex> lock(t.mutex);
        for (;;) {
            {
                Host::TurnPoint waits;
                t.changed.Wait(lock, [&t] { return t.turn % 2 == 1 || t.stop; });
            }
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
        // The clock thread ends on a turn of its own (with the real clock, for one whose turns were taken);
        // the main thread waits for it the clock's way, then joins it.
        if (turnTaken) Host::SetClockVirtual(false);
        std::unique_lock<std::mutex> lock(t.mutex);
        t.stop = true;
        t.changed.NotifyAll();
        t.changed.Wait(lock, [&t] { return t.stopped; });
    }
    other.join();
    Host::SetClockVirtual(true);
    const double handOvers = 2.0 * kTurns * static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(handOvers));
    state.counters["switches_per_hand_over"] = static_cast<double>(switches) / handOvers;
}

void BM_ClockHandOver(benchmark::State& state) { HandOvers(state, false); }
void BM_ClockHandOverTurnTaken(benchmark::State& state) { HandOvers(state, true); }

BENCHMARK(BM_ClockHandOver)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClockHandOverTurnTaken)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
