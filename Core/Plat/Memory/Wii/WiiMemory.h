#pragma once
#include "Core/CrossPlat/Memory/BaseFirstFitAllocator.h"
#include "Core/CrossPlat/Memory/BasePoolAllocator.h"
#include "Core/CrossPlat/Memory/Policy.h"

namespace QZCore {
namespace Thread {
class IScheduler;
}
namespace Memory {

// The console's two memory arenas turned into the engine's heaps, pool and process-wide policies.
// Init runs first of all at start-up and Shutdown last. Until CreateMutexes the allocators take no lock
// (start-up is single-threaded). The policy accessors bring the memory up on first use when nothing has
// called Init yet (with the default pool size), so engine code run without the platform application,
// such as a unit test, finds its policies.
class WiiMemory {
public:
    static const u32 kDefaultSmallAllocationsPoolSize = 0x200000;
    static const u32 kRetailMem2Size = 0x4000000;

    // Lays out the heaps, the pool (smallAllocationsPoolSize bytes from the MEM1 heap, as the start-up
    // settings give it) and the policies, routes global new and delete to the Normal policy and runs the
    // self-test of that.
    static void Init(u32 smallAllocationsPoolSize);
    // Takes everything down in reverse order; global new and delete go back to the C library. The arena
    // bounds stay claimed.
    static void Shutdown();
    static bool IsInitialised();

    static void CreateMutexes(Thread::IScheduler& scheduler);
    static void DestroyMutexes();
    // The heaps publish no diagnostics metrics.
    static void InitMetrics() {}
    static void ShutdownMetrics() {}

    // The Fast policy: data kept in the first memory (thread stacks, the graphics command FIFO).
    static const Policy& MEM1();

    // The allocators (null before Init; the debug heap only on a console with more than 64 MiB of MEM2).
    static BaseFirstFitAllocator* GetMEM1Heap();
    static BaseFirstFitAllocator* GetMEM2Heap();
    static BaseFirstFitAllocator* GetDebugHeap();
    static BasePoolAllocator* GetPool();

    // Brings the memory up with the defaults if Init has not run; fatal after Shutdown.
    static void EnsureInitialised();
};

}  // namespace Memory
}  // namespace QZCore
