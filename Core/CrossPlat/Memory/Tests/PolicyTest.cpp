/*
 * Checks how Policy spreads requests over several allocators, finds the owner of a freed block,
 * and reports memory use or stops when nothing fits. The fixture builds two heaps and a pool on
 * local arenas and registers them in Policy's static list; the tests then build their own policies
 * over those allocators. Report lines go through Capture into one shared string, which the tests
 * search. As the list, the report writer and the Flash reporter are process-wide, whatever a test
 * sets there has to be undone before the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/CrossPlat/Memory/BaseFirstFitAllocator.h"
#include "Core/CrossPlat/Memory/BasePoolAllocator.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Memory/TrackingAllocator.h"
#include "Core/CrossPlat/Thread/Mutex.h"
#include "Core/CrossPlat/Thread/Tests/FakeScheduler.h"
#include "LocalArena.h"

using namespace QZCore::Memory;

namespace {

std::string gReport;
// Lines arrive without a terminator, so one is added to keep them apart in the string.
void Capture(const char* line) {
    gReport += line;
    gReport += '\n';
}

// Two small heaps and a pool carved out of the first, registered in the platform's order.
class PolicyTest : public ::testing::Test {
protected:
    PolicyTest()
        : arena1_(64 * 1024),
          arena2_(64 * 1024),
          heap1_("Heap 1", arena1_.Base(), arena1_.Size()),
          heap2_("Heap 2", arena2_.Base(), arena2_.Size()),
          poolBlock_(heap1_.Alloc(5 * 8192, IAllocator::NORMAL, 0)),
          pool_("Pool", poolBlock_, 5 * 8192) {
        // The pool goes last because owner lookup starts at the newest allocator: its range lies
        // inside heap 1, which would otherwise claim the pool's blocks.
        Policy::RegisterAllocator(heap1_);
        Policy::RegisterAllocator(heap2_);
        Policy::RegisterAllocator(pool_);
        gReport.clear();
        SetReportWriter(Capture);
    }
    // The list outlives the fixture, so the allocators leave it before they are destroyed.
    ~PolicyTest() override {
        SetReportWriter(nullptr);
        Policy::UnregisterAllocator(pool_);
        Policy::UnregisterAllocator(heap2_);
        Policy::UnregisterAllocator(heap1_);
    }

    // Members are built in declaration order: the arenas must exist before the heaps, and heap 1
    // before the block it supplies to the pool. Destruction runs the other way, so the arenas are
    // released last.
    LocalArena arena1_;
    LocalArena arena2_;
    BaseFirstFitAllocator heap1_;
    BaseFirstFitAllocator heap2_;
    void* poolBlock_;
    BasePoolAllocator pool_;
};

TEST_F(PolicyTest, RegistrationPutsTheNewestAllocatorFirst) {
    const IntrusiveList& list = Policy::GetAllocatorList();
    EXPECT_EQ(3u, list.numNodes_);
    EXPECT_EQ(&pool_, list.firstNode_);
    EXPECT_EQ(&heap2_, pool_.GetNextNode());
    EXPECT_EQ(&heap1_, heap2_.GetNextNode());
    EXPECT_EQ(&heap1_, list.lastNode_);
    Policy::UnregisterAllocator(heap2_);
    EXPECT_EQ(&heap1_, pool_.GetNextNode());
    EXPECT_FALSE(heap2_.IsRegistered());
    EXPECT_EQ(2u, list.numNodes_);
    Policy::RegisterAllocator(heap2_);
    EXPECT_EQ(&heap2_, list.firstNode_);
}

TEST_F(PolicyTest, TriesAllocatorsInOrderAndFreesByOwner) {
    IAllocator* const list[] = {&pool_, &heap2_, &heap1_, nullptr};
    Policy normal(list, IAllocator::NORMAL, 0);
    EXPECT_EQ(3u, normal.GetNumAllocators());

    void* small = normal.Alloc(100);
    void* large = normal.Alloc(20000);  // too big for the pool
    EXPECT_TRUE(pool_.IsOwner(small));
    EXPECT_TRUE(heap1_.IsOwner(small));  // the pool lives inside heap 1...
    EXPECT_TRUE(heap2_.IsOwner(large));
    // ...yet the pool, registered later, frees its own block.
    Policy::Free(small);
    EXPECT_EQ(0u, pool_.GetAllocatedMemory());
    Policy::Free(large);
    EXPECT_EQ(0u, heap2_.GetAllocatedMemory());
    Policy::Free(nullptr);

    // Once heap 2 is full, requests fall through to heap 1.
    void* fill = heap2_.Alloc(heap2_.GetLargestFreeBlock(), IAllocator::NORMAL, 0);
    // Heap 1 still has room: its blocks span 65280 bytes, the pool's block takes 41088 (40960 + 8
    // rounded up to 128), and the 24192 left hold the 20096 this request needs.
    void* fallback = normal.Alloc(20000);
    EXPECT_TRUE(heap1_.IsOwner(fallback));
    EXPECT_FALSE(pool_.IsOwner(fallback));
    // The total is a plain sum: heap 1's figure already includes the whole block the pool was
    // carved from, whatever the pool has handed out of it.
    const u32 expected = pool_.GetAllocatedMemory() + heap2_.GetAllocatedMemory() + heap1_.GetAllocatedMemory();
    EXPECT_EQ(expected, normal.GetTotalAllocatedMemory());
    Policy::Free(fallback);
    Policy::Free(fill);
}

TEST_F(PolicyTest, DefaultFlagsAndMinimumAlignmentApplyToEveryRequest) {
    IAllocator* const heaps[] = {&heap2_, nullptr};
    Policy temp(heaps, IAllocator::REVERSE, 0);
    void* low = heap2_.Alloc(10, IAllocator::NORMAL, 0);
    // No flags are passed, so REVERSE comes from the policy and the block is cut from the top of
    // the heap.
    void* high = temp.Alloc(10);
    EXPECT_GT(high, low);
    // With one 128-byte block at each end, the distance between the pointers is the free middle
    // plus the lower block: 65152 - 128 = 65024.
    EXPECT_EQ(heap2_.GetAvailableMemory(), static_cast<u32>(static_cast<u8*>(high) - static_cast<u8*>(low)) - 128);
    Policy::Free(high);
    Policy::Free(low);

    IAllocator* const poolOnly[] = {&pool_, nullptr};
    Policy aligned(poolOnly, IAllocator::NORMAL, 64);
    void* p = aligned.Alloc(40);
    EXPECT_EQ(0u, Addr(p) % 64);
    // The 40 bytes occupy 64 in the pool, since the policy's minimum alignment applies although
    // the call asks for none.
    EXPECT_EQ(64u, pool_.GetAllocatedMemory());
    Policy::Free(p);

    Policy copy(aligned, 32);  // the larger alignment wins
    EXPECT_EQ(64u, copy.GetMinAlignment());
    Policy copy2(aligned, 128);
    EXPECT_EQ(128u, copy2.GetMinAlignment());
    EXPECT_EQ(&pool_, copy2.GetAllocator(0));
    EXPECT_EQ(IAllocator::NORMAL, copy2.GetDefaultFlags());
}

TEST_F(PolicyTest, EachCallTakesOnlyItsAllocatorsMutex) {
    FakeScheduler scheduler;
    QZCore::Thread::Mutex poolMutex(scheduler, "Memory Pool");
    QZCore::Thread::Mutex heapMutex(scheduler, "Memory Heap 2");
    pool_.SetMutex(&poolMutex);
    heap2_.SetMutex(&heapMutex);
    FakeMutex* pm = scheduler.Find("Memory Pool");
    FakeMutex* hm = scheduler.Find("Memory Heap 2");

    IAllocator* const list[] = {&pool_, &heap2_, nullptr};
    Policy policy(list, IAllocator::NORMAL, 0);
    void* small = policy.Alloc(10);
    EXPECT_EQ(1, pm->locks);
    EXPECT_EQ(0, hm->locks);
    void* large = policy.Alloc(10000);  // the pool is tried (and locked) first
    EXPECT_EQ(2, pm->locks);
    EXPECT_EQ(1, hm->locks);
    Policy::Free(large);
    EXPECT_EQ(2, hm->locks);
    Policy::Free(small);
    // Two locks from the allocations and one from this free: looking up the owner of the large
    // block did not lock the pool.
    EXPECT_EQ(3, pm->locks);
    EXPECT_EQ(0, pm->held);
    EXPECT_EQ(0, hm->held);
    // The mutexes are locals and die before the fixture's allocators, which must not keep pointers
    // to them.
    pool_.SetMutex(nullptr);
    heap2_.SetMutex(nullptr);
}

TEST_F(PolicyTest, MemoryReportListsEveryAllocatorAndThePeak) {
    void* p = heap2_.Alloc(1000, IAllocator::NORMAL, 0);
    AllocatorUsage usage[8];
    ASSERT_EQ(3u, GetAllocatorUsage(usage, 8));
    EXPECT_STREQ("Pool", usage[0].name);
    EXPECT_TRUE(usage[0].carvedOut);
    EXPECT_STREQ("Heap 2", usage[1].name);
    // 1000 bytes plus the 8-byte header, rounded up to 128.
    EXPECT_EQ(1024u, usage[1].used);
    EXPECT_FALSE(usage[1].carvedOut);
    EXPECT_EQ(heap1_.GetMaxAllocatedMemory(), usage[2].peak);
    heap2_.Free(p);

    // The heaps peak at different moments: the report's peak is the highest use at one moment, not the
    // sum of the two peaks. The pool's blocks lie inside heap 1's block and add nothing.
    Policy::ResetArenaPeak();
    // Only heap 1's block for the pool is in use here, so the base is 41088.
    const u64 base = Policy::GetArenaUse();
    const u32 before = heap1_.GetAllocatedMemory();
    void* large = heap1_.Alloc(8000, IAllocator::NORMAL, 0);
    const u64 largeUse = heap1_.GetAllocatedMemory() - before;
    heap1_.Free(large);
    // Heap 1 has given back its 8064 bytes before heap 2 takes 4096, so the use is now 45184 while
    // the peak stays at 41088 + 8064 = 49152.
    p = heap2_.Alloc(4000, IAllocator::NORMAL, 0);
    void* small = pool_.Alloc(16, IAllocator::NORMAL, 0);
    EXPECT_EQ(base + heap2_.GetAllocatedMemory(), Policy::GetArenaUse());
    EXPECT_EQ(base + largeUse, Policy::GetArenaPeak());

    WriteMemoryReport();
    EXPECT_NE(std::string::npos, gReport.find("Heap 1")) << gReport;
    EXPECT_NE(std::string::npos, gReport.find("Pool")) << gReport;
    EXPECT_NE(std::string::npos, gReport.find("peak use " + std::to_string(base + largeUse) + " of")) << gReport;
    // Heap 1's own peak of 49152 plus heap 2's 4096 gives 53248, a level the arenas never reached
    // at one moment.
    const u32 sumOfPeaks = heap1_.GetMaxAllocatedMemory() + heap2_.GetMaxAllocatedMemory();
    EXPECT_LT(base + largeUse, sumOfPeaks);
    pool_.Free(small);
    heap2_.Free(p);
}

TEST_F(PolicyTest, TrackingAllocatorReportsWhenDestroyedWithMemoryInUse) {
    LocalArena arena(8192);
    {
        // The inner scope ends the allocator's life while its arena still exists, and the report
        // is written on destruction. One byte plus the header counts as a 128-byte block.
        TrackingAllocator<BaseFirstFitAllocator> tracked("Tracked", arena.Base(), arena.Size());
        tracked.Alloc(1, IAllocator::NORMAL, 0);
    }
    EXPECT_NE(std::string::npos, gReport.find("Tracked: used 128")) << gReport;
    gReport.clear();
    {
        TrackingAllocator<BaseFirstFitAllocator> tracked("Clean", arena.Base(), arena.Size());
        tracked.Free(tracked.Alloc(1, IAllocator::NORMAL, 0));
    }
    EXPECT_EQ("", gReport);
}

TEST_F(PolicyTest, AFullPoolPassesSmallRequestsToTheNextAllocator) {
    IAllocator* const list[] = {&pool_, &heap2_, &heap1_, nullptr};
    Policy normal(list, IAllocator::NORMAL, 0);
    // Pages are taken until the pool returns null, so the test does not depend on how many fit.
    std::vector<void*> pages;
    while (void* p = pool_.Alloc(8192, IAllocator::NORMAL, 0)) pages.push_back(p);
    ASSERT_FALSE(pages.empty());

    void* small = normal.Alloc(16);
    EXPECT_TRUE(heap2_.IsOwner(small));
    EXPECT_EQ(128u, heap2_.GetAllocatedMemory());
    Policy::Free(small);

    // A page given back serves small requests from the pool again.
    Policy::Free(pages.back());
    pages.pop_back();
    small = normal.Alloc(16);
    EXPECT_TRUE(pool_.IsOwner(small));
    Policy::Free(small);
    for (void* p : pages) Policy::Free(p);
    EXPECT_EQ(0u, pool_.GetAllocatedMemory());
    EXPECT_EQ(0u, heap2_.GetAllocatedMemory());
}

// Writes through the same report writer as the allocators, so its position in the captured text
// shows when it was called.
void FlashHeapReport() { WriteReportLine("Flash heap: used 0"); }

TEST_F(PolicyTest, ReportSkipsTheFirstAllocatorAndEndsWithTheFlashHeap) {
    IAllocator* const list[] = {&pool_, &heap2_, &heap1_, nullptr};
    Policy normal(list, IAllocator::NORMAL, 0);
    Policy::SetFlashHeapReporter(FlashHeapReport);
    normal.ReportAllAllocators();
    // The reporter is static and would otherwise still be called in later tests.
    Policy::SetFlashHeapReporter(nullptr);
    EXPECT_EQ(std::string::npos, gReport.find("Pool:")) << gReport;
    const size_t heap2 = gReport.find("Heap 2: used");
    const size_t heap1 = gReport.find("Heap 1: used");
    const size_t flash = gReport.find("Flash heap: used");
    ASSERT_NE(std::string::npos, heap2) << gReport;
    ASSERT_NE(std::string::npos, heap1) << gReport;
    ASSERT_NE(std::string::npos, flash) << gReport;
    EXPECT_LT(heap2, heap1);
    EXPECT_LT(heap1, flash);
}

using PolicyDeathTest = PolicyTest;

// Each EXPECT_EXIT statement runs in a child process, so the exit and any reporter set inside it
// do not affect this one. The patterns use (.|\n)* to span several report lines.
TEST_F(PolicyDeathTest, RunningOutOfMemoryReportsAndEndsOnTheFatalScreen) {
    IAllocator* const list[] = {&pool_, &heap2_, &heap1_, nullptr};
    Policy normal(list, IAllocator::NORMAL, 0);
    SetReportWriter(nullptr);  // standard error, where the death test looks
    EXPECT_EXIT(normal.Alloc(1u << 20), ::testing::ExitedWithCode(1),
                "Out of memory: 1048576 bytes(.|\n)*Heap 2: used(.|\n)*Heap 1: used(.|\n)*An error has occurred");
    // Adding a header to this size would wrap to a tiny block; the heaps refuse it, so it ends as
    // out of memory too.
    EXPECT_EXIT(normal.Alloc(0xFFFFFFFFu), ::testing::ExitedWithCode(1), "An error has occurred");
    // The Flash library's heap report comes after the allocators', before the stop.
    EXPECT_EXIT(
        {
            Policy::SetFlashHeapReporter(FlashHeapReport);
            normal.Alloc(1u << 20);
        },
        ::testing::ExitedWithCode(1), "Heap 1: used(.|\n)*Flash heap: used 0(.|\n)*An error has occurred");
}

TEST_F(PolicyDeathTest, FreeingAPointerNoAllocatorOwnsIsFatal) {
    int local = 0;
    // A stack variable lies outside the range of each registered allocator, so the owner lookup
    // finds nothing.
    EXPECT_EXIT(Policy::Free(&local), ::testing::ExitedWithCode(1), "no allocator owns");
}

}  // namespace
