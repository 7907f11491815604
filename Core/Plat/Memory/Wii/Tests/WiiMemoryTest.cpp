#include <gtest/gtest.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleSdk/ControllerHost.h"
#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSArena.h"
#include "ConsoleSdk/VI.h"
#include "Core/CrossPlat/Memory/JpegMemory.h"
#include "Core/CrossPlat/Memory/LibraryAlloc.h"
#include "Core/CrossPlat/Memory/OperatorNew.h"
#include "Core/CrossPlat/Memory/ZlibAlloc.h"
#include "Core/CrossPlat/Thread/Tests/FakeScheduler.h"
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"
#include "Core/Plat/Memory/Wii/WiiMemory.h"

using namespace QZCore::Memory;

namespace {

// Keeps the optimiser from eliding allocations the tests watch.
void* volatile gSink;

std::uintptr_t Addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// The bytes a heap spans from its first block to its tail.
u32 Span(const IAllocator& a) { return a.GetAvailableMemory() + a.GetAllocatedMemory(); }

class WiiMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { WiiMemory::EnsureInitialised(); }
};

TEST_F(WiiMemoryTest, PoliciesFollowTheLayout) {
    BasePoolAllocator* pool = WiiMemory::GetPool();
    BaseFirstFitAllocator* mem1 = WiiMemory::GetMEM1Heap();
    BaseFirstFitAllocator* mem2 = WiiMemory::GetMEM2Heap();
    ASSERT_TRUE(pool && mem1 && mem2);
    EXPECT_STREQ("MEM1 Pool Allocator", pool->GetName());
    EXPECT_STREQ("MEM1 Heap Allocator", mem1->GetName());
    EXPECT_STREQ("MEM2 Heap Allocator", mem2->GetName());

    struct Expected {
        const Policy* policy;
        std::vector<IAllocator*> allocators;
        IAllocator::Flags flags;
        u32 alignment;
    } table[] = {
        {&Policies::Normal(), {pool, mem2, mem1}, IAllocator::NORMAL, 0},
        {&Policies::Temp(), {pool, mem2, mem1}, IAllocator::REVERSE, 0},
        {&Policies::Large(), {mem2, mem1}, IAllocator::NORMAL, 0},
        {&Policies::Graphics(), {mem2, mem1}, IAllocator::NORMAL, 32},
        {&Policies::Fast(), {pool, mem1}, IAllocator::NORMAL, 0},
    };
    for (const Expected& e : table) {
        ASSERT_EQ(e.allocators.size(), e.policy->GetNumAllocators());
        for (u32 i = 0; i < e.allocators.size(); ++i) EXPECT_EQ(e.allocators[i], e.policy->GetAllocator(i));
        EXPECT_EQ(e.flags, e.policy->GetDefaultFlags());
        EXPECT_EQ(e.alignment, e.policy->GetMinAlignment());
    }
    EXPECT_EQ(&Policies::Large(), &Policies::Sound());
    EXPECT_EQ(&Policies::Fast(), &WiiMemory::MEM1());
    EXPECT_EQ(&Policies::Normal(), GetOperatorNewPolicy());

    // The pool is carved out of the MEM1 heap and registered after the heaps.
    EXPECT_TRUE(mem1->IsOwner(pool->GetPoolBase()));
    EXPECT_GE(pool->GetNumPages(), 0x200000u / 8192 - 1);
    const IntrusiveList& list = Policy::GetAllocatorList();
    EXPECT_EQ(pool, list.firstNode_);
    EXPECT_EQ(mem1, list.lastNode_);

    // Brought up on first use, the allocators guard themselves with host mutexes (a test below replaces them
    // with a scheduler's for a while).
    EXPECT_NE(nullptr, mem1->GetMutex());
    EXPECT_NE(nullptr, pool->GetMutex());
    EXPECT_NE(nullptr, mem2->GetMutex());
}

TEST_F(WiiMemoryTest, ThreadsShareTheMemoryBroughtUpOnFirstUse) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::vector<std::string*> strings;
            for (int i = 0; i < 2000; ++i) {
                strings.push_back(new std::string(16 + (i * 7 + t) % 3000, static_cast<char>('a' + t)));
                if (i % 3 == 0) {
                    delete strings.front();
                    strings.erase(strings.begin());
                }
            }
            for (std::string* s : strings) {
                EXPECT_EQ(static_cast<char>('a' + t), s->back());
                delete s;
            }
        });
    }
    for (std::thread& t : threads) t.join();
}

TEST_F(WiiMemoryTest, HeapsSpanTheConsoleArenasOfARetailConsole) {
    EXPECT_EQ(nullptr, WiiMemory::GetDebugHeap());
    const u32 mem1Span = Span(*WiiMemory::GetMEM1Heap());
    const u32 mem2Span = Span(*WiiMemory::GetMEM2Heap());
    EXPECT_LE(mem1Span, Host::kMem1ArenaSize);
    EXPECT_GE(mem1Span, Host::kMem1ArenaSize - 256);
    EXPECT_LE(mem2Span, Host::kRetailMem2Size);
    EXPECT_GE(mem2Span, Host::kRetailMem2Size - 256);
    // The arenas are claimed: nothing else can take arena memory.
    EXPECT_EQ(OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi());
    EXPECT_EQ(OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi());
}

TEST_F(WiiMemoryTest, GlobalNewAndDeleteGoThroughTheNormalPolicy) {
    VerifyOperatorNewOverride();
    const u32 poolBefore = WiiMemory::GetPool()->GetAllocatedMemory();
    const u32 mem2Before = WiiMemory::GetMEM2Heap()->GetAllocatedMemory();
    std::vector<char>* small = new std::vector<char>(100);
    std::vector<char>* large = new std::vector<char>(100000);
    EXPECT_TRUE(WiiMemory::GetPool()->IsOwner(small));
    EXPECT_TRUE(WiiMemory::GetPool()->IsOwner(small->data()));
    EXPECT_TRUE(WiiMemory::GetMEM2Heap()->IsOwner(large->data()));
    EXPECT_GT(WiiMemory::GetMEM2Heap()->GetAllocatedMemory(), mem2Before);
    delete small;
    delete large;
    EXPECT_EQ(poolBefore, WiiMemory::GetPool()->GetAllocatedMemory());
    EXPECT_EQ(mem2Before, WiiMemory::GetMEM2Heap()->GetAllocatedMemory());

    // A block from the C library (as handed out before start-up) goes back to it.
    void* foreign = std::malloc(64);
    EXPECT_FALSE(IsEngineMemory(foreign));
    gSink = foreign;
    ::operator delete(gSink);

    // Over-aligned objects come from the heaps up to their 128-byte granule.
    struct alignas(64) Aligned {
        char c[64];
    };
    Aligned* a = new Aligned;
    EXPECT_EQ(0u, Addr(a) % 64);
    EXPECT_TRUE(IsEngineMemory(a));
    delete a;
}

TEST_F(WiiMemoryTest, GraphicsAndTempPlacement) {
    void* g = Policies::Graphics().Alloc(1);
    EXPECT_EQ(0u, Addr(g) % 32);
    EXPECT_TRUE(WiiMemory::GetMEM2Heap()->IsOwner(g));
    Policy::Free(g);

    // Too big for the pool: the top of the MEM2 heap's highest free block, which on this heap is its end.
    const BaseFirstFitAllocator& mem2 = *WiiMemory::GetMEM2Heap();
    void* t = Policies::Temp().Alloc(10000);
    const std::uintptr_t end = Addr(mem2.GetRangeStart()) + Span(mem2);
    EXPECT_EQ(end - 10112 + 8, Addr(t));  // 10000 + 8 bytes of header in whole 128-byte granules
    Policy::Free(t);

    void* fast = Policies::Fast().Alloc(20000);
    EXPECT_TRUE(WiiMemory::GetMEM1Heap()->IsOwner(fast));
    EXPECT_FALSE(WiiMemory::GetPool()->IsOwner(fast));
    Policy::Free(fast);
}

TEST_F(WiiMemoryTest, LibraryAllocationsComeFromTheNormalPolicy) {
    const u32 before = Policies::Normal().GetTotalAllocatedMemory();
    char* p = static_cast<char*>(QZMalloc(100));
    EXPECT_TRUE(WiiMemory::GetPool()->IsOwner(p));
    std::memcpy(p, "pool", 5);
    char* q = static_cast<char*>(QZRealloc(p, 50000));
    EXPECT_TRUE(WiiMemory::GetMEM2Heap()->IsOwner(q));
    EXPECT_STREQ("pool", q);
    QZFree(q);
    EXPECT_EQ(before, Policies::Normal().GetTotalAllocatedMemory());
}

TEST_F(WiiMemoryTest, ZlibInflatesWithTheTempPolicy) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "step left, step right, clap; ";
    std::vector<Bytef> packed(compressBound(text.size()));
    uLongf packedSize = packed.size();
    ASSERT_EQ(Z_OK, compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size()));

    std::string out(text.size(), '\0');
    const u32 before = Policies::Temp().GetTotalAllocatedMemory();
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    SetZlibAllocator(stream);
    ASSERT_EQ(Z_OK, inflateInit(&stream));
    EXPECT_GT(Policies::Temp().GetTotalAllocatedMemory(), before);
    stream.next_in = packed.data();
    stream.avail_in = static_cast<uInt>(packedSize);
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(Z_STREAM_END, inflate(&stream, Z_NO_FLUSH));
    inflateEnd(&stream);
    EXPECT_EQ(text, out);
    EXPECT_EQ(before, Policies::Temp().GetTotalAllocatedMemory());
    EXPECT_EQ(Z_NULL, zcalloc(nullptr, 0x10000, 0x10000));  // a wrapping request is refused
}

TEST_F(WiiMemoryTest, MutexesAreNamedAttachedAndDestroyedInOrder) {
    FakeScheduler scheduler;
    WiiMemory::CreateMutexes(scheduler);
    EXPECT_EQ((std::vector<std::string>{"Memory Heap 1", "Memory Heap 2", "Memory Pool"}), scheduler.created);
    ASSERT_NE(nullptr, WiiMemory::GetMEM1Heap()->GetMutex());
    EXPECT_NE(WiiMemory::GetMEM1Heap()->GetMutex(), WiiMemory::GetMEM2Heap()->GetMutex());
    FakeMutex* poolMutex = scheduler.Find("Memory Pool");
    const int locks = poolMutex->locks;
    gSink = new int(5);
    delete static_cast<int*>(gSink);
    EXPECT_EQ(locks + 2, poolMutex->locks);
    EXPECT_EQ(0, poolMutex->held);

    WiiMemory::DestroyMutexes();
    EXPECT_EQ((std::vector<std::string>{"Memory Heap 1", "Memory Heap 2", "Memory Pool"}), scheduler.destroyed);
    EXPECT_EQ(nullptr, WiiMemory::GetMEM1Heap()->GetMutex());
    EXPECT_EQ(nullptr, WiiMemory::GetMEM2Heap()->GetMutex());
    EXPECT_EQ(nullptr, WiiMemory::GetPool()->GetMutex());
    WiiMemory::DestroyMutexes();  // nothing left to destroy
    // The tests after this one allocate from several threads: the heaps get locks again.
    static TestSupport::HostScheduler* const host = new TestSupport::HostScheduler();
    WiiMemory::CreateMutexes(*host);
}

std::jmp_buf gJpegJump;
void JpegErrorExit(j_common_ptr) { std::longjmp(gJpegJump, 1); }

TEST_F(WiiMemoryTest, JpegMemoryManagerUsesTheNormalPolicyWithoutABackingStore) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    std::memset(&cinfo, 0, sizeof(cinfo));
    cinfo.err = jpeg_std_error(&error);
    error.error_exit = JpegErrorExit;
    j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);

    EXPECT_EQ(0, jMemInit(common));
    void* small = jGetSmall(common, 200);
    void* large = jGetLarge(common, 200000);
    EXPECT_TRUE(WiiMemory::GetPool()->IsOwner(small));
    EXPECT_TRUE(WiiMemory::GetMEM2Heap()->IsOwner(large));
    jFreeSmall(common, small, 200);
    jFreeLarge(common, large, 200000);
    EXPECT_EQ(123456, jMemAvail(common, 10, 123456, 0));
    if (setjmp(gJpegJump) == 0) {
        jOpenBackStore(common, nullptr, 1000);
        ADD_FAILURE() << "the backing store opened";
    } else {
        char message[JMSG_LENGTH_MAX];
        error.format_message(common, message);
        EXPECT_STREQ("Backing store not supported", message);
    }
    jMemTerm(common);
}

std::string gReport;
void Capture(const char* line) {
    gReport += line;
    gReport += '\n';
}

TEST_F(WiiMemoryTest, MemoryReportShowsEveryAllocatorAndThePeak) {
    gReport.clear();
    SetReportWriter(Capture);
    WriteMemoryReport();
    SetReportWriter(nullptr);
    for (const char* name : {"MEM1 Pool Allocator", "MEM2 Heap Allocator", "MEM1 Heap Allocator", "peak use"}) {
        EXPECT_NE(std::string::npos, gReport.find(name)) << gReport;
    }
    EXPECT_NE(std::string::npos, gReport.find("of 88.0 MiB")) << gReport;
}

TEST_F(WiiMemoryTest, RunningOutOfMemoryIsFatal) {
    SetReportWriter(nullptr);  // standard error, where the death test looks
    EXPECT_EXIT(Policies::Normal().Alloc(100u << 20), ::testing::ExitedWithCode(1),
                "MEM2 Heap Allocator: used(.|\n)*MEM1 Heap Allocator: used(.|\n)*An error has occurred");
    EXPECT_EXIT(gSink = new char[100u << 20], ::testing::ExitedWithCode(1), "An error has occurred");
    // The heaps count in 32 bits: a request above 4 GiB is out of memory, never cut down to its low bits.
    EXPECT_EXIT(gSink = ::operator new((std::size_t(1) << 32) + 64), ::testing::ExitedWithCode(1),
                "Out of memory: 4294967360 bytes(.|\n)*An error has occurred");
}

TEST_F(WiiMemoryTest, SelfTestFailsWhenGlobalNewBypassesTheNormalPolicy) {
    EXPECT_EXIT(
        {
            SetOperatorNewPolicy(nullptr);
            VerifyOperatorNewOverride();
        },
        ::testing::ExitedWithCode(1), "An error has occurred");
}

// The lay-out runs once per process; these tests take it down and lay it out again in a child process.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::_Exit(2);
}
#define CHECK(cond) \
    if (!(cond)) Fail(#cond)

void Restart(u32 mem2Size) {
    WiiMemory::Shutdown();
    Host::SetConsoleSimulatedMem2Size(mem2Size);
    WiiMemory::Init(WiiMemory::kDefaultSmallAllocationsPoolSize);
}

void DevelopmentConsole() {
    Restart(Host::kDevelopmentMem2Size);
    char* hi = static_cast<char*>(OSGetMEM2ArenaHi());
    BaseFirstFitAllocator* debug = WiiMemory::GetDebugHeap();
    CHECK(debug != nullptr);
    CHECK(std::string("Debug Heap Allocator") == debug->GetName());
    CHECK(Addr(debug->GetRangeStart()) >= Addr(hi - (64 << 20)));
    CHECK(Addr(debug->GetRangeStart()) < Addr(hi - (64 << 20)) + 256);
    CHECK(Span(*debug) > (64u << 20) - 256 - 1);
    CHECK(Span(*WiiMemory::GetMEM2Heap()) > (64u << 20) - 256 - 1);
    CHECK(Span(*WiiMemory::GetMEM2Heap()) <= (64u << 20));
    CHECK(!WiiMemory::GetMEM2Heap()->IsOwner(debug->GetRangeStart()));
    // Registered after the MEM2 heap, before the pool; no policy hands it out.
    CHECK(Policy::GetAllocatorList().firstNode_ == WiiMemory::GetPool());
    CHECK(WiiMemory::GetPool()->GetNextNode() == debug);
    CHECK(debug->GetNextNode() == WiiMemory::GetMEM2Heap());
    for (const Policy* p :
         {&Policies::Normal(), &Policies::Temp(), &Policies::Large(), &Policies::Graphics(), &Policies::Fast()}) {
        for (u32 i = 0; i < p->GetNumAllocators(); ++i) CHECK(p->GetAllocator(i) != debug);
    }
    FakeScheduler scheduler;
    WiiMemory::CreateMutexes(scheduler);
    CHECK(debug->GetMutex() == WiiMemory::GetMEM2Heap()->GetMutex());
    WiiMemory::DestroyMutexes();
    CHECK(debug->GetMutex() == nullptr);
    std::_Exit(0);
}

void ShutdownHandsNewBackToTheCLibrary() {
    Restart(Host::kRetailMem2Size);
    int* inArena = new int(1);
    CHECK(IsEngineMemory(inArena));
    WiiMemory::Shutdown();
    CHECK(!WiiMemory::IsInitialised());
    CHECK(Policy::GetAllocatorList().numNodes_ == 0);
    CHECK(GetOperatorNewPolicy() == nullptr);
    int* outside = new int(2);
    CHECK(!IsEngineMemory(outside));
    delete outside;
    delete inArena;  // its arena is gone: dropped without complaint
    // The arenas stay claimed.
    CHECK(OSGetMEM1ArenaLo() == OSGetMEM1ArenaHi());
    std::_Exit(0);
}

TEST(WiiMemoryLifecycleDeathTest, DevelopmentConsoleGetsADebugHeapAboveRetailMemory) {
    EXPECT_EXIT(DevelopmentConsole(), ::testing::ExitedWithCode(0), "");
}

TEST(WiiMemoryLifecycleDeathTest, ShutdownHandsNewBackToTheCLibrary) {
    EXPECT_EXIT(ShutdownHandsNewBackToTheCLibrary(), ::testing::ExitedWithCode(0), "");
}

TEST(WiiMemoryLifecycleDeathTest, PoliciesAfterShutdownAreFatal) {
    EXPECT_EXIT(
        {
            WiiMemory::EnsureInitialised();
            WiiMemory::Shutdown();
            Policies::Normal();
        },
        ::testing::ExitedWithCode(1), "used after WiiMemory::Shutdown");
}

// The stand-ins' own records stay out of the game's heaps however late they are first used: a test that lays
// the memory out again in a child process would otherwise find them among the game's blocks. In a process of its
// own, where nothing used them yet, each is first used once the memory is up and leaves the heaps as they were.
void StandInsFirstUsedLate() {
    WiiMemory::EnsureInitialised();
    const auto used = [] {
        return WiiMemory::GetPool()->GetAllocatedMemory() + WiiMemory::GetMEM1Heap()->GetAllocatedMemory() +
               WiiMemory::GetMEM2Heap()->GetAllocatedMemory();
    };
    u32 before = used();
    const auto check = [&](const char* what) {
        if (used() != before) {
            std::fprintf(stderr, "%s took %d bytes of the game's heaps\n", what, static_cast<int>(used() - before));
            std::_Exit(2);
        }
    };
    VIGetRetraceCount();
    check("the video interface");
    Host::Controllers::IsConnected(0);
    check("the controller driver");
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSCancelAlarm(&alarm);
    check("the alarms and the interrupt lock");
    GXHost::SetShownFrame(nullptr, 0, 0);
    check("the graphics processor and the frame on screen");
    std::_Exit(0);
}

TEST(WiiMemoryLifecycleDeathTest, StandInsFirstUsedLateKeepTheirRecordsOutOfTheHeaps) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StandInsFirstUsedLate(), ::testing::ExitedWithCode(0), "");
}

TEST(WiiMemoryLifecycleDeathTest, APoolLargerThanTheFirstMemoryIsFatal) {
    EXPECT_EXIT(
        {
            WiiMemory::Shutdown();
            Host::ResetArenas();
            WiiMemory::Init(32u << 20);
        },
        ::testing::ExitedWithCode(1), "no room for a pool");
}

}  // namespace
