// The dance tracker's work for two dancing slots over the whole sample dance "Morning Groove" (1000 video
// frames, 2,500 game ticks; 11 tests), from readings held in memory: the sample recording converted through
// the platform's remotes once, before timing. Both slots get the same readings.
//
//  BM_DanceTrackerTwoSlots  every tick's AddInputs for slot 0 and slot 1 (averaging, history, test life,
//                           grace scoring, rep and part bookkeeping), then FinaliseLastRep.
//  BM_HistoryAloneTwoSlots  the same ticks summed per frame and added to two motion histories: the history
//                           update alone, with no tests, tags or parts.
// Both leave out building the trackers (the histories' 1,500 zeroed entries, the tests) and reading the
// results; "s_per_frame" is the time of one video frame of both slots. The memory counters are the bytes the
// two slots' trackers hold once built and at the end of the dance, from the C library's allocator.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "App/ExerciseTracker/DanceTracker.h"
#include "App/VornProjects/SegmentListUtil.h"
#include "dancereplay/DanceReplay.h"
#include "motion2replay/MotionConverter.h"

namespace {

struct Tick {
    s32 frame;
    DanceReplay::Reading reading;
};

struct Dance {
    std::vector<VornProjects::Evaluator> evaluators;
    std::vector<VornProjects::Tag> tags;
    std::vector<Tick> ticks;
    s32 frames = 0;
};

const Dance& SampleDance() {
    static Dance dance;
    if (!dance.ticks.empty()) return dance;
    const std::string source = TAVIMO_SOURCE_DIR;
    std::string motion, error;
    Motion2Replay::Convert({source + "/SampleDisc/motion/MorningGroove-dance.csv"}, Motion2Replay::Options(), &motion,
                           &error);
    DanceReplay::Replay replay;
    int line = 0;
    if (!replay.LoadProject(source + "/SampleDisc/disc/tracks/MorningGroove/vornProject.vorn", &error) ||
        !replay.SetMotion(motion, &line, &error)) {
        std::fprintf(stderr, "sample dance: %s\n", error.c_str());
        std::exit(1);
    }
    const VornProjects::VornProjectData& data = replay.Project();
    VornProjects::SegmentListUtil::UnrollLoops(data.segments, data.exercisePauses, 1, 1, data.evaluators,
                                               dance.evaluators);
    VornProjects::SegmentListUtil::UnrollLoops(data.segments, data.exercisePauses, 1, 1,
                                               data.FindTagStoreEntry("Parts")->tags, dance.tags);
    for (const DanceReplay::MotionLine& l : replay.Motion().Lines()) {
        for (const DanceReplay::Reading& r : l.slots[0]) dance.ticks.push_back(Tick{l.frame, r});
    }
    dance.frames = static_cast<s32>(replay.Motion().Lines().size());
    return dance;
}

size_t BytesInUse() { return mallinfo2().uordblks; }

void BM_DanceTrackerTwoSlots(benchmark::State& state) {
    const Dance& dance = SampleDance();
    DanceReplay::ReplayRemote remote;
    size_t built = 0, atEnd = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t before = BytesInUse();
        InputTracker::DanceTracker* tracker = new InputTracker::DanceTracker();
        for (int slot = 0; slot < 2; ++slot)
            tracker->CreateExerciseTracker(slot, dance.evaluators, dance.tags, 25.0f, false);
        built = BytesInUse() - before;
        state.ResumeTiming();
        for (const Tick& t : dance.ticks) {
            remote.SetReading(t.reading);
            tracker->AddInputs(0, t.frame, &remote);
            tracker->AddInputs(1, t.frame, &remote);
        }
        tracker->FinaliseLastRep();
        state.PauseTiming();
        atEnd = BytesInUse() - before;
        benchmark::DoNotOptimize(tracker->AllParts(1).data());
        delete tracker;
        state.ResumeTiming();
    }
    state.counters["s_per_frame"] = benchmark::Counter(
        static_cast<double>(dance.frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_built"] = static_cast<double>(built);
    state.counters["bytes_at_end"] = static_cast<double>(atEnd);
}

void BM_HistoryAloneTwoSlots(benchmark::State& state) {
    const Dance& dance = SampleDance();
    using Vec3 = QZCore::Math::Vector3<float>;
    const Vec3 zero(0.0f, 0.0f, 0.0f);
    const QZCore::Math::Vector2<float> noBoard(0.0f, 0.0f);
    for (auto _ : state) {
        state.PauseTiming();
        InputTracker::TrackerHistory* histories[2] = {new InputTracker::TrackerHistory(60.0f, 25.0f, 0.0f),
                                                      new InputTracker::TrackerHistory(60.0f, 25.0f, 0.0f)};
        state.ResumeTiming();
        Vec3 accel[2] = {zero, zero}, angvel[2] = {zero, zero};
        u32 count[2] = {0, 0};
        s32 frame[2] = {-10000, -10000};
        for (const Tick& t : dance.ticks) {
            for (int slot = 0; slot < 2; ++slot) {
                ++count[slot];
                accel[slot] += Vec3(t.reading.accel[0], t.reading.accel[1], t.reading.accel[2]);
                angvel[slot] += Vec3(t.reading.angvel[0], t.reading.angvel[1], t.reading.angvel[2]);
                if (t.frame == frame[slot]) continue;
                frame[slot] = t.frame;
                const float scale = 1.0f / static_cast<float>(count[slot]);
                histories[slot]->AddInputs(accel[slot] * scale, angvel[slot] * scale, 0.0f, noBoard, zero, nullptr, 0,
                                           nullptr);
                accel[slot] = angvel[slot] = zero;
                count[slot] = 0;
            }
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(histories[1]->ReadVar(InputTracker::VAR_ACCX, 0, 0));
        delete histories[0];
        delete histories[1];
        state.ResumeTiming();
    }
    state.counters["s_per_frame"] = benchmark::Counter(
        static_cast<double>(dance.frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_DanceTrackerTwoSlots)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistoryAloneTwoSlots)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
