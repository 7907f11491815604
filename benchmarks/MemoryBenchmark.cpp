// Allocation and release through the memory policies against the C library, on a game-like mix of
// sizes: mostly small objects and strings, some buffers, a few large loads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Core/Plat/Memory/Wii/WiiMemory.h"

using namespace QZCore::Memory;

namespace {

const int kLive = 1024;
const int kOps = 8192;

struct Op {
    u32 size;
    int slot;  // the live slot released and refilled
};

u32 NextRandom(u32& seed) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
}

u32 GameSize(u32& seed) {
    const u32 r = NextRandom(seed) % 1000;
    if (r < 600) return 8 + NextRandom(seed) % 120;       // small objects, strings
    if (r < 850) return 128 + NextRandom(seed) % 896;     // containers, nodes
    if (r < 950) return 1024 + NextRandom(seed) % 7168;   // buffers
    if (r < 990) return 8192 + NextRandom(seed) % 57344;  // file chunks, textures
    return 65536 + NextRandom(seed) % (448 * 1024);       // whole-file loads
}

const std::vector<Op>& Ops() {
    static std::vector<Op> ops;
    if (ops.empty()) {
        u32 seed = 2024;
        for (int i = 0; i < kOps; ++i) ops.push_back({GameSize(seed), static_cast<int>(NextRandom(seed) % kLive)});
    }
    return ops;
}

template <class AllocFn, class FreeFn>
void Run(benchmark::State& state, AllocFn alloc, FreeFn release) {
    const std::vector<Op>& ops = Ops();
    std::vector<void*> live(kLive, nullptr);
    u32 seed = 7;
    for (void*& p : live) p = alloc(GameSize(seed));
    for (auto _ : state) {
        for (const Op& op : ops) {
            release(live[op.slot]);
            live[op.slot] = alloc(op.size);
            benchmark::DoNotOptimize(live[op.slot]);
        }
    }
    for (void* p : live) release(p);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ops.size()));
}

void BM_NormalPolicy(benchmark::State& state) {
    const Policy& normal = Policies::Normal();
    Run(
        state, [&normal](u32 size) { return normal.Alloc(size); }, [](void* p) { Policy::Free(p); });
}

void BM_TempPolicy(benchmark::State& state) {
    const Policy& temp = Policies::Temp();
    Run(
        state, [&temp](u32 size) { return temp.Alloc(size); }, [](void* p) { Policy::Free(p); });
}

void BM_CLibrary(benchmark::State& state) {
    Run(
        state, [](u32 size) { return std::malloc(size); }, [](void* p) { std::free(p); });
}

// Small objects only: what the pool serves.
void BM_NormalPolicySmall(benchmark::State& state) {
    const Policy& normal = Policies::Normal();
    std::vector<void*> live(kLive);
    u32 seed = 11;
    for (void*& p : live) p = normal.Alloc(8 + NextRandom(seed) % 248);
    for (auto _ : state) {
        for (int i = 0; i < kOps; ++i) {
            void*& p = live[NextRandom(seed) % kLive];
            Policy::Free(p);
            p = normal.Alloc(8 + NextRandom(seed) % 248);
            benchmark::DoNotOptimize(p);
        }
    }
    for (void* p : live) Policy::Free(p);
    state.SetItemsProcessed(state.iterations() * kOps);
}

void BM_CLibrarySmall(benchmark::State& state) {
    std::vector<void*> live(kLive);
    u32 seed = 11;
    for (void*& p : live) p = std::malloc(8 + NextRandom(seed) % 248);
    for (auto _ : state) {
        for (int i = 0; i < kOps; ++i) {
            void*& p = live[NextRandom(seed) % kLive];
            std::free(p);
            p = std::malloc(8 + NextRandom(seed) % 248);
            benchmark::DoNotOptimize(p);
        }
    }
    for (void* p : live) std::free(p);
    state.SetItemsProcessed(state.iterations() * kOps);
}

}  // namespace

BENCHMARK(BM_NormalPolicy);
BENCHMARK(BM_TempPolicy);
BENCHMARK(BM_CLibrary);
BENCHMARK(BM_NormalPolicySmall);
BENCHMARK(BM_CLibrarySmall);

int main(int argc, char** argv) {
    WiiMemory::Init(WiiMemory::kDefaultSmallAllocationsPoolSize);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
