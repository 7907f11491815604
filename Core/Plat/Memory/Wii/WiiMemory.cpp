/*
 * Claims the console's two memory arenas, lays heaps and a pool over them, and builds the policies
 * through which engine code and global new allocate. Init creates the allocators first, then the
 * policies that list them, and stores STATE_UP once both are ready; Shutdown takes them down in
 * the opposite order. The policy accessors go through Get, which calls EnsureInitialised when the
 * state is not up. Locks are attached separately: CreateMutexes first drops the mutexes in place,
 * and memory brought up on first use gets host mutexes straight after Init.
 */
#include "Core/Plat/Memory/Wii/WiiMemory.h"

#include <atomic>
#include <mutex>
#include <new>
#include <string>

#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSArena.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/OperatorNew.h"
#include "Core/CrossPlat/Memory/TrackingAllocator.h"
#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/CrossPlat/Thread/Mutex.h"

namespace QZCore {
namespace Memory {

namespace {

typedef TrackingAllocator<BaseFirstFitAllocator> HeapAllocator;
typedef TrackingAllocator<BasePoolAllocator> PoolAllocator;

// Objects in static storage, built by Init and destroyed by Shutdown.
template <class T>
class Slot {
public:
    // Placement new takes no heap memory, which matters because Init fills the first slots before
    // there is a heap. An object already in the slot is not destroyed, so the slot must be empty.
    template <class... Args>
    T* Create(Args&&... args) {
        object_ = new (storage_) T(static_cast<Args&&>(args)...);
        return object_;
    }
    // Does nothing on an empty slot. Slot has no destructor, so without Shutdown the held object
    // is never destroyed.
    void Destroy() {
        if (object_) object_->~T();
        object_ = nullptr;
    }
    T* Get() const { return object_; }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
    T* object_ = nullptr;
};

// STATE_SHUT_DOWN is kept apart from STATE_DOWN so that a late policy access stops at an assertion
// instead of bringing the memory up again.
enum State { STATE_DOWN = 0, STATE_UP = 1, STATE_SHUT_DOWN = 2 };
std::atomic<int> gState{STATE_DOWN};
// Taken by EnsureInitialised, so that of several threads arriving first only one runs Init. Init
// called directly does not take it.
std::mutex gInitMutex;

Slot<HeapAllocator> gMem1Heap;
Slot<HeapAllocator> gMem2Heap;
Slot<HeapAllocator> gDebugHeap;
Slot<PoolAllocator> gPool;
void* gPoolBlock = nullptr;

Slot<Policy> gNormal;
Slot<Policy> gTemp;
Slot<Policy> gLarge;
Slot<Policy> gGraphics;
Slot<Policy> gFast;

Thread::Mutex* gHeap1Mutex = nullptr;
Thread::Mutex* gHeap2Mutex = nullptr;
Thread::Mutex* gPoolMutex = nullptr;

// Memory brought up on first use (engine code running without the platform application, as in a unit
// test) may be used from several threads while nobody attaches the scheduler's mutexes, so it guards
// its allocators with host mutexes until CreateMutexes replaces them.
class HostMutex : public Thread::IMutex {
public:
    void Lock() override { mutex_.lock(); }
    void Unlock() override { mutex_.unlock(); }

private:
    // Recursive, so a thread that already holds the lock can take it again without blocking
    // itself.
    std::recursive_mutex mutex_;
};

class HostMutexScheduler : public Thread::IScheduler {
public:
    Thread::IThread* CreateThread(const std::string&, Thread::ITask&, u32, Thread::Priority, u32) override {
        QZ_FATAL("HostMutexScheduler makes mutexes only");
    }
    void DestroyThread(Thread::IThread*) override {}
    void SetThreadPriority(Thread::IThread*, Thread::Priority) override {}
    bool IsMainThread() override { return true; }
    Thread::IMutex* CreateMutex(const char*) override { return new HostMutex; }
    void DestroyMutex(Thread::IMutex* mutex) override { delete mutex; }
    Thread::IEvent* CreateEvent() override { QZ_FATAL("HostMutexScheduler makes mutexes only"); }
    void DestroyEvent(Thread::IEvent*) override {}
};

HostMutexScheduler gHostMutexScheduler;

// Bytes from lo up to hi. hi must not lie below lo, or the unsigned result wraps.
u32 Size(const void* lo, const void* hi) {
    return static_cast<u32>(static_cast<const char*>(hi) - static_cast<const char*>(lo));
}

void WriteToConsole(const char* line) { OSReport("%s\n", line); }

// The acquire load pairs with the release store in Init: a thread that sees STATE_UP also sees the
// finished slots.
const Policy& Get(const Slot<Policy>& slot) {
    if (gState.load(std::memory_order_acquire) != STATE_UP) WiiMemory::EnsureInitialised();
    return *slot.Get();
}

}  // namespace

void WiiMemory::Init(u32 smallAllocationsPoolSize) {
    QZ_ASSERT_MSG(gState.load() != STATE_UP, "WiiMemory::Init called twice");

    char* mem1Lo = static_cast<char*>(OSGetMEM1ArenaLo());
    char* mem1Hi = static_cast<char*>(OSGetMEM1ArenaHi());
    char* mem2Lo = static_cast<char*>(OSGetMEM2ArenaLo());
    char* mem2Hi = static_cast<char*>(OSGetMEM2ArenaHi());
    // Claim both arenas entirely: nothing else takes arena memory from now on.
    OSSetMEM1ArenaLo(mem1Hi);
    OSSetMEM2ArenaLo(mem2Hi);

    HeapAllocator* mem1 = gMem1Heap.Create("MEM1 Heap Allocator", mem1Lo, Size(mem1Lo, mem1Hi));
    Policy::RegisterAllocator(*mem1);

    // A development console's extra second memory (above 64 MiB) becomes a debug heap of its own.
    const u32 mem2Size = OSGetConsoleSimulatedMem2Size();
    char* mem2HeapHi = mem2Hi;
    // With 0x8000000 bytes (128 MiB) reported, the excess is 0x4000000, so the top 64 MiB of the
    // arena goes to the debug heap. With exactly 64 MiB the two ends stay equal and no debug heap
    // is made.
    if (mem2Size > kRetailMem2Size) mem2HeapHi = mem2Hi - (mem2Size - kRetailMem2Size);
    HeapAllocator* mem2 = gMem2Heap.Create("MEM2 Heap Allocator", mem2Lo, Size(mem2Lo, mem2HeapHi));
    Policy::RegisterAllocator(*mem2);
    if (mem2HeapHi != mem2Hi) {
        Policy::RegisterAllocator(*gDebugHeap.Create("Debug Heap Allocator", mem2HeapHi, Size(mem2HeapHi, mem2Hi)));
    }

    // Asked of the heap directly, since no policy exists yet. The block stays owned by the MEM1
    // heap, so the pool must go before that heap does.
    gPoolBlock = mem1->Alloc(smallAllocationsPoolSize, IAllocator::NORMAL, 0);
    QZ_ASSERT_MSG(gPoolBlock != nullptr, "WiiMemory: no room for a pool of %u bytes", smallAllocationsPoolSize);
    PoolAllocator* pool = gPool.Create("MEM1 Pool Allocator", gPoolBlock, smallAllocationsPoolSize);
    Policy::RegisterAllocator(*pool);

    // Each list ends in nullptr in place of a count. Only Normal, Temp and Fast include the pool,
    // and Fast leaves out MEM2.
    IAllocator* const normal[] = {pool, mem2, mem1, nullptr};
    IAllocator* const heaps[] = {mem2, mem1, nullptr};
    IAllocator* const fast[] = {pool, mem1, nullptr};
    gNormal.Create(normal, IAllocator::NORMAL, 0u);
    gTemp.Create(normal, IAllocator::REVERSE, 0u);
    gLarge.Create(heaps, IAllocator::NORMAL, 0u);
    gGraphics.Create(heaps, IAllocator::NORMAL, 32u);
    gFast.Create(fast, IAllocator::NORMAL, 0u);

    SetReportWriter(WriteToConsole);
    AddEngineMemoryRange(mem1Lo, mem1Hi);
    // Runs to mem2Hi, not mem2HeapHi, so the debug heap's part is covered too.
    AddEngineMemoryRange(mem2Lo, mem2Hi);
    // Reads the slot itself. The free function Get would find the state not yet up and enter
    // EnsureInitialised, which on first use already holds gInitMutex.
    SetOperatorNewPolicy(gNormal.Get());
    gState.store(STATE_UP, std::memory_order_release);

    // Runs after the state is up, so a policy accessor reached from here returns without starting
    // another initialisation.
    VerifyOperatorNewOverride();
}

void WiiMemory::Shutdown() {
    if (gState.load() != STATE_UP) return;
    // Comes before the operator new policy is removed, because the mutexes were allocated with
    // global new while it was in force.
    DestroyMutexes();  // normally gone already; memory brought up on first use still has its host mutexes
    SetOperatorNewPolicy(nullptr);
    // Set before the policies are destroyed, so a later accessor fails its assertion rather than
    // returning a dead policy.
    gState.store(STATE_SHUT_DOWN, std::memory_order_release);

    gFast.Destroy();
    gGraphics.Destroy();
    gLarge.Destroy();
    gTemp.Destroy();
    gNormal.Destroy();

    // The pool goes first because its block has to be returned while the MEM1 heap still exists.
    Policy::UnregisterAllocator(*gPool.Get());
    gPool.Destroy();
    gMem1Heap.Get()->Free(gPoolBlock);
    gPoolBlock = nullptr;
    if (gDebugHeap.Get()) {
        Policy::UnregisterAllocator(*gDebugHeap.Get());
        gDebugHeap.Destroy();
    }
    Policy::UnregisterAllocator(*gMem2Heap.Get());
    gMem2Heap.Destroy();
    Policy::UnregisterAllocator(*gMem1Heap.Get());
    gMem1Heap.Destroy();
    SetReportWriter(nullptr);
}

bool WiiMemory::IsInitialised() { return gState.load(std::memory_order_acquire) == STATE_UP; }

// The state is checked again under the lock, as another thread may have finished Init while this
// one waited.
void WiiMemory::EnsureInitialised() {
    if (gState.load(std::memory_order_acquire) == STATE_UP) return;
    std::lock_guard<std::mutex> lock(gInitMutex);
    const int state = gState.load();
    QZ_ASSERT_MSG(state != STATE_SHUT_DOWN, "Memory policies used after WiiMemory::Shutdown");
    if (state == STATE_DOWN) {
        Init(kDefaultSmallAllocationsPoolSize);
        // CreateMutexes calls EnsureInitialised again; that call returns at its first check
        // because Init has stored STATE_UP, so gInitMutex is not locked twice.
        CreateMutexes(gHostMutexScheduler);
    }
}

void WiiMemory::CreateMutexes(Thread::IScheduler& scheduler) {
    EnsureInitialised();
    DestroyMutexes();  // the host mutexes of memory brought up on first use
    gHeap1Mutex = new Thread::Mutex(scheduler, "Memory Heap 1");
    gHeap2Mutex = new Thread::Mutex(scheduler, "Memory Heap 2");
    gPoolMutex = new Thread::Mutex(scheduler, "Memory Pool");
    gMem1Heap.Get()->SetMutex(gHeap1Mutex);
    gMem2Heap.Get()->SetMutex(gHeap2Mutex);
    // The debug heap shares the MEM2 heap's mutex, so DestroyMutexes must detach it from both
    // before deleting it.
    if (gDebugHeap.Get()) gDebugHeap.Get()->SetMutex(gHeap2Mutex);
    gPool.Get()->SetMutex(gPoolMutex);
}

// Each global is cleared as its mutex goes, so a repeated call, such as the one from Shutdown,
// finds nothing to do.
void WiiMemory::DestroyMutexes() {
    // Each mutex is detached before it goes, so the delete itself takes no lock on it.
    if (gHeap1Mutex) {
        if (gMem1Heap.Get()) gMem1Heap.Get()->SetMutex(nullptr);
        Thread::Mutex* m = gHeap1Mutex;
        gHeap1Mutex = nullptr;
        delete m;
    }
    if (gHeap2Mutex) {
        if (gMem2Heap.Get()) gMem2Heap.Get()->SetMutex(nullptr);
        if (gDebugHeap.Get()) gDebugHeap.Get()->SetMutex(nullptr);
        Thread::Mutex* m = gHeap2Mutex;
        gHeap2Mutex = nullptr;
        delete m;
    }
    if (gPoolMutex) {
        if (gPool.Get()) gPool.Get()->SetMutex(nullptr);
        Thread::Mutex* m = gPoolMutex;
        gPoolMutex = nullptr;
        delete m;
    }
}

const Policy& WiiMemory::MEM1() { return Get(gFast); }

// Unlike the policy accessors, these four do not bring the memory up.
BaseFirstFitAllocator* WiiMemory::GetMEM1Heap() { return gMem1Heap.Get(); }
BaseFirstFitAllocator* WiiMemory::GetMEM2Heap() { return gMem2Heap.Get(); }
BaseFirstFitAllocator* WiiMemory::GetDebugHeap() { return gDebugHeap.Get(); }
BasePoolAllocator* WiiMemory::GetPool() { return gPool.Get(); }

namespace Policies {
const Policy& Normal() { return Get(gNormal); }
const Policy& Temp() { return Get(gTemp); }
const Policy& Large() { return Get(gLarge); }
const Policy& Graphics() { return Get(gGraphics); }
const Policy& Fast() { return Get(gFast); }
const Policy& Sound() { return Get(gLarge); }
}  // namespace Policies

}  // namespace Memory
}  // namespace QZCore
