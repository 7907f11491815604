// Under AddressSanitizer the allocators poison what they have not handed out, so the game's own
// allocations stay visible to it.
#include <gtest/gtest.h>

#include "Core/CrossPlat/Memory/AsanPoison.h"
#include "Core/CrossPlat/Memory/BaseFirstFitAllocator.h"
#include "Core/CrossPlat/Memory/BasePoolAllocator.h"
#include "LocalArena.h"

using namespace QZCore::Memory;

// Defined by AddressSanitizer's runtime, whichever compiler linked it in.
extern "C" void __asan_init() __attribute__((weak));

namespace {

TEST(Sanitizer, HeapsPoisonWheneverAddressSanitizerIsThere) {
#if defined(QZ_ADDRESS_SANITIZER)
    const bool poisoning = true;
#else
    const bool poisoning = false;
#endif
    EXPECT_EQ(&__asan_init != nullptr, poisoning);
}

#if defined(QZ_ADDRESS_SANITIZER)

void Touch(void* p, int offset) { static_cast<volatile u8*>(p)[offset] = 1; }

TEST(SanitizerDeathTest, HeapBlocksArePoisonedPastTheirSizeAndAfterFree) {
    LocalArena arena(16384);
    BaseFirstFitAllocator heap("Heap", arena.Base(), arena.Size());
    void* p = heap.Alloc(100, IAllocator::NORMAL, 0);
    Touch(p, 99);
    EXPECT_DEATH(Touch(p, 100), "use-after-poison");
    EXPECT_DEATH(Touch(p, -8), "use-after-poison");  // the block header
    heap.Free(p);
    EXPECT_DEATH(Touch(p, 0), "use-after-poison");
}

TEST(SanitizerDeathTest, PoolBlocksArePoisonedPastTheirSizeAndAfterFree) {
    LocalArena arena(4 * 8192);
    BasePoolAllocator pool("Pool", arena.Base(), arena.Size());
    void* p = pool.Alloc(40, IAllocator::NORMAL, 0);
    Touch(p, 39);
    EXPECT_DEATH(Touch(p, 40), "use-after-poison");
    pool.Free(p);
    EXPECT_DEATH(Touch(p, 0), "use-after-poison");
    void* q = pool.Alloc(40, IAllocator::NORMAL, 0);
    Touch(q, 0);  // handed out again: usable
}

#endif

}  // namespace
