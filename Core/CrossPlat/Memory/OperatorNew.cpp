// The global operators new and delete. This file also holds VerifyOperatorNewOverride, which the memory
// set-up calls: referencing it is what pulls these operators out of the static library into the program.
#include "Core/CrossPlat/Memory/OperatorNew.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "Core/CrossPlat/Debug/Assert.h"

namespace QZCore {
namespace Memory {

namespace {

// Null means the C library serves. The release store pairs with the acquire loads, so a thread
// that sees the pointer also sees the finished policy behind it.
std::atomic<const Policy*> gNewPolicy{nullptr};

const u32 kMaxRanges = 4;
// Ranges are only added, and slots below gNumRanges no longer change, which lets IsEngineMemory
// read them without a lock.
std::atomic<std::uintptr_t> gRangeBegin[kMaxRanges];
std::atomic<std::uintptr_t> gRangeEnd[kMaxRanges];
std::atomic<u32> gNumRanges{0};

// QZ_ASSERT must not return here, because the compiler is told that the path ends after it.
[[noreturn]] void OutOfMemory(std::size_t size) {
    WriteReportLine("Out of memory: %llu bytes", static_cast<unsigned long long>(size));
    QZ_ASSERT(false);
    __builtin_unreachable();
}

// Plain new passes alignment 0, which leaves the choice to the policy's own minimum. Size 0
// becomes one byte on the C library path, so the result is still a unique pointer.
void* Allocate(std::size_t size, std::size_t alignment) {
    const Policy* policy = gNewPolicy.load(std::memory_order_acquire);
    // The heaps align to at most 128 bytes; the rare stricter object comes from the C library.
    if (policy && alignment <= 128) {
        if (size > 0xFFFFFFFFu) OutOfMemory(size);
        return policy->Alloc(static_cast<u32>(size), IAllocator::NORMAL, static_cast<u32>(alignment));
    }
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        // Alignments reaching this call exceed max_align_t, which meets posix_memalign's demand
        // for a power of two that is a multiple of the pointer size.
        p = std::malloc(size ? size : 1);
    } else if (posix_memalign(&p, alignment, size ? size : 1) != 0) {
        p = nullptr;
    }
    if (!p) OutOfMemory(size);
    return p;
}

// Decides by address and not by the current policy, so a block obtained before the policy was set
// still goes back to the C library afterwards.
void Release(void* p) {
    if (!p) return;
    if (!IsEngineMemory(p)) {
        std::free(p);
        return;
    }
    // With a policy set but no owner found, Policy::Free is still called so that its assertion
    // reports the pointer.
    if (Policy::FindOwner(p) || gNewPolicy.load(std::memory_order_acquire)) {
        Policy::Free(p);
    }
    // Otherwise the memory set-up has been taken down and the block went with its arena.
}

// The one-byte class of the self-test.
struct TestClass {
    // Counts live objects, which shows that new[] and delete[] ran all 16 constructors and
    // destructors.
    static int instanceCount;
    TestClass() { ++instanceCount; }
    ~TestClass() { --instanceCount; }
    char c;
};
int TestClass::instanceCount = 0;

// Keeps the optimiser from eliding the self-test's allocations.
void* volatile gSink;

}  // namespace

void SetOperatorNewPolicy(const Policy* policy) { gNewPolicy.store(policy, std::memory_order_release); }
const Policy* GetOperatorNewPolicy() { return gNewPolicy.load(std::memory_order_acquire); }

// Calls must not overlap, since two callers could read the same count and fill the same slot.
// Adding a known range again has no effect.
void AddEngineMemoryRange(const void* begin, const void* end) {
    const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t e = reinterpret_cast<std::uintptr_t>(end);
    const u32 n = gNumRanges.load(std::memory_order_acquire);
    for (u32 i = 0; i < n; ++i) {
        if (gRangeBegin[i].load() == b && gRangeEnd[i].load() == e) return;
    }
    QZ_ASSERT_MSG(n < kMaxRanges, "Memory: too many engine memory ranges");
    gRangeBegin[n].store(b);
    gRangeEnd[n].store(e);
    // The count goes up last, so a reader that sees the new count also sees both bounds.
    gNumRanges.store(n + 1, std::memory_order_release);
}

bool IsEngineMemory(const void* p) {
    const std::uintptr_t q = reinterpret_cast<std::uintptr_t>(p);
    const u32 n = gNumRanges.load(std::memory_order_acquire);
    for (u32 i = 0; i < n; ++i) {
        if (q >= gRangeBegin[i].load(std::memory_order_relaxed) && q < gRangeEnd[i].load(std::memory_order_relaxed))
            return true;
    }
    return false;
}

// The policy must already be set with SetOperatorNewPolicy. Nothing else may allocate or free
// through the Normal policy's allocators meanwhile, as the total has to return exactly to base.
void VerifyOperatorNewOverride() {
    const Policy& normal = Policies::Normal();
    const u32 base = normal.GetTotalAllocatedMemory();

    void* p = ::operator new(4);
    gSink = p;
    // Allocators count their own block sizes, so the 4 bytes raise the total by some larger amount
    // and only growth can be checked.
    QZ_ASSERT(normal.GetTotalAllocatedMemory() > base);
    ::operator delete(gSink);
    QZ_ASSERT(normal.GetTotalAllocatedMemory() == base);

    TestClass* array = new TestClass[16];
    gSink = array;
    QZ_ASSERT(normal.GetTotalAllocatedMemory() > base);
    QZ_ASSERT(TestClass::instanceCount == 16);
    delete[] static_cast<TestClass*>(gSink);
    QZ_ASSERT(normal.GetTotalAllocatedMemory() == base);
    QZ_ASSERT(TestClass::instanceCount == 0);
}

}  // namespace Memory
}  // namespace QZCore

using QZCore::Memory::Allocate;
using QZCore::Memory::Release;

void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(a));
}

// Size and alignment arguments are ignored in all the delete forms: Release finds the allocator
// from the address, and that allocator knows the block's size.
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
