// Allocation and release through the game's memory policy for global new (the pool, then the heaps, each
// under the mutex the game attaches) against the C library's malloc and free, on the sizes the game really
// asks for: the histogram of one run of the sample disc's default script (benchmarks/alloc-histogram.sh
// makes it again), replayed as a whole and per size class. Each benchmark keeps a set of live blocks and
// replaces one at random per operation; both sides see the same sizes in the same order. Left out: the
// contention of several threads (the game allocates almost only on its main thread).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/Plat/Memory/Wii/WiiMemory.h"
#include "Core/Plat/Thread/Wii/WiiScheduler.h"

using namespace QZCore::Memory;

namespace {

struct SizeCount {
    u32 size;
    u32 count;
};

// Sizes the default run asked the policies for, and how often.
const SizeCount kGameSizes[] = {
    {1, 4},     {4, 11},    {8, 46},    {16, 979},  {17, 41},    {18, 22},    {19, 45},    {20, 218},   {21, 91},
    {22, 7},    {23, 5},    {24, 54},   {25, 213},  {26, 7},     {27, 2},     {28, 8},     {29, 49},    {30, 22},
    {31, 1173}, {32, 1922}, {33, 9},    {35, 1},    {37, 3},     {39, 11},    {40, 1028},  {41, 1},     {42, 4},
    {43, 2},    {45, 3},    {47, 2},    {48, 44},   {49, 126},   {50, 9},     {51, 2},     {52, 2},     {54, 93},
    {56, 27},   {57, 5},    {59, 9},    {61, 22},   {64, 57},    {65, 6},     {66, 4},     {69, 1},     {72, 63},
    {79, 11},   {80, 11},   {88, 11},   {92, 3},    {96, 13},    {97, 11},    {100, 7},    {102, 7},    {103, 7},
    {104, 95},  {107, 18},  {112, 20},  {120, 38},  {121, 5},    {128, 46},   {129, 2},    {136, 2},    {144, 9},
    {152, 19},  {160, 13},  {168, 1},   {176, 3},   {192, 33},   {200, 13},   {205, 1},    {206, 1},    {224, 8},
    {248, 1},   {256, 4},   {272, 1},   {288, 8},   {296, 1},    {320, 2},    {352, 1},    {360, 2},    {384, 1242},
    {400, 1},   {432, 6},   {448, 1},   {480, 1},   {504, 45},   {512, 2},    {568, 1},    {576, 9},    {640, 2},
    {768, 1},   {864, 1},   {896, 1},   {902, 1},   {928, 3},    {963, 1},    {964, 1},    {1024, 1},   {1152, 6},
    {1231, 1},  {1232, 1},  {1280, 2},  {2051, 1},  {2052, 1},   {2304, 3},   {2320, 1},   {2400, 4},   {2560, 2},
    {3032, 1},  {3840, 4},  {4096, 2},  {4680, 1},  {7144, 1},   {7145, 1},   {7160, 4},   {8192, 1},   {16384, 1},
    {19392, 3}, {24208, 1}, {29344, 1}, {65536, 7}, {100096, 1}, {524288, 1}, {583680, 2}, {1310720, 1}};

struct SizeClass {
    const char* name;
    u32 low, high;  // sizes low..high
};

const SizeClass kClasses[] = {
    {"game mix", 0, 0xFFFFFFFFu},
    {"1-16", 1, 16},
    {"17-32", 17, 32},
    {"33-64", 33, 64},
    {"65-128", 65, 128},
    {"129-256", 129, 256},
    {"257-1K", 257, 1024},
    {"1K-8K", 1025, 8192},
    {"over 8K", 8193, 0xFFFFFFFFu},
};

const int kOps = 8192;
// At most this many bytes live at once, so that the large classes fit the console's heaps.
const u64 kLiveBytes = 16u << 20;

u32 NextRandom(u32& seed) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
}

struct Mix {
    std::vector<u32> sizes;  // drawn in proportion to the histogram
    std::vector<int> slots;  // the live block each operation replaces
    int live = 0;
};

const Mix& MixOf(int sizeClass) {
    static std::vector<Mix> mixes(sizeof(kClasses) / sizeof(kClasses[0]));
    Mix& mix = mixes[sizeClass];
    if (!mix.sizes.empty()) return mix;
    const SizeClass& c = kClasses[sizeClass];
    std::vector<SizeCount> in;
    u32 total = 0, largest = 0;
    for (const SizeCount& s : kGameSizes) {
        if (s.size < c.low || s.size > c.high) continue;
        in.push_back(s);
        total += s.count;
        largest = std::max(largest, s.size);
    }
    mix.live = static_cast<int>(std::min<u64>(1024, kLiveBytes / largest));
    u32 seed = 2024;
    for (int i = 0; i < kOps + mix.live; ++i) {
        u32 pick = NextRandom(seed) % total;
        for (const SizeCount& s : in) {
            if (pick < s.count) {
                mix.sizes.push_back(s.size);
                break;
            }
            pick -= s.count;
        }
        mix.slots.push_back(static_cast<int>(NextRandom(seed) % mix.live));
    }
    return mix;
}

template <class AllocFn, class FreeFn>
void Run(benchmark::State& state, AllocFn alloc, FreeFn release) {
    const Mix& mix = MixOf(static_cast<int>(state.range(0)));
    std::vector<void*> live(mix.live, nullptr);
    for (int i = 0; i < mix.live; ++i) live[i] = alloc(mix.sizes[kOps + i]);
    for (auto _ : state) {
        for (int i = 0; i < kOps; ++i) {
            void*& p = live[mix.slots[i]];
            release(p);
            p = alloc(mix.sizes[i]);
            benchmark::DoNotOptimize(p);
        }
    }
    for (void* p : live) release(p);
    state.SetLabel(kClasses[state.range(0)].name);
    state.SetItemsProcessed(state.iterations() * kOps);
}

void BM_GamePolicy(benchmark::State& state) {
    const Policy& normal = Policies::Normal();
    Run(
        state, [&normal](u32 size) { return normal.Alloc(size); }, [](void* p) { Policy::Free(p); });
}

void BM_Malloc(benchmark::State& state) {
    Run(
        state, [](u32 size) { return std::malloc(size); }, [](void* p) { std::free(p); });
}

}  // namespace

// Each size class's two allocators run next to each other.
int main(int argc, char** argv) {
    WiiMemory::Init(WiiMemory::kDefaultSmallAllocationsPoolSize);
    QZCore::Thread::WiiScheduler scheduler;
    WiiMemory::CreateMutexes(scheduler);
    for (int c = 0; c < static_cast<int>(sizeof(kClasses) / sizeof(kClasses[0])); ++c) {
        benchmark::RegisterBenchmark("BM_GamePolicy", BM_GamePolicy)->Arg(c);
        benchmark::RegisterBenchmark("BM_Malloc", BM_Malloc)->Arg(c);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WiiMemory::DestroyMutexes();
    return 0;
}
