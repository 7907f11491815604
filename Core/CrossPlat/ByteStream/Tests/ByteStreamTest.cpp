/*
 * Tests of the byte stream readers over in-memory data: a reader over a memory block, an inflating
 * reader, file readers and the read-ahead ring. Content comes from a computed pattern, so a
 * delivered byte can be checked against the offset it should have come from. Tests of misuse run
 * the failing call in a death test, which uses a child process and leaves the parent's objects as
 * they were. Where threads take part, a gate, a hand-run queue or direct use of the ring's loader
 * fixes the order of events. Reference and open-file counts are compared before and after a
 * reader's life.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Core/CrossPlat/ByteStream/FileReader.h"
#include "Core/CrossPlat/ByteStream/MemoryReader.h"
#include "Core/CrossPlat/ByteStream/ReadAheadManager.h"
#include "Core/CrossPlat/ByteStream/ReadAheadReader.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/ByteStream/ZLibReader.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/File/Tests/HostScheduler.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Thread/Tests/FakeScheduler.h"
#include "Core/CrossPlat/Thread/Tests/ManualQueue.h"

namespace {

using namespace QZCore::ByteStream;
using QZCore::Memory::Policies::Normal;

// The i >> 9 term breaks the 256-byte period of i * 31. Bytes one 32 KiB block apart differ by 64
// (32768 >> 9), so a block delivered in place of its neighbour does not compare equal.
std::vector<u8> Pattern(size_t n) {
    std::vector<u8> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<u8>(i * 31 + (i >> 9));
    return v;
}

// compressBound gives the worst-case size for the allocation; compress then replaces size with the
// bytes it really wrote, and the vector is cut to that.
std::vector<u8> Deflate(const std::vector<u8>& data) {
    uLongf size = compressBound(data.size());
    std::vector<u8> out(size);
    compress(out.data(), &size, data.data(), data.size());
    out.resize(size);
    return out;
}

TEST(MemoryReader, ReadsWithinItsLengthAndStopsBeyondIt) {
    u8 data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    MemoryReader r(data, 10);
    r.Skip(3);
    EXPECT_EQ(r.GetAvailableBytes(), 7u);
    u8 out[10];
    r.Read(out, 7);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(r.GetAvailableBytes(), 0u);
    MemoryReader fresh(data, 10);
    EXPECT_DEATH(fresh.Read(out, 11), "MemoryReader");
    // A reader over another reader's block holds a reference to it.
    MemoryReader* view = new MemoryReader(static_cast<IReaderMemoryMapped&>(fresh));
    // The count starts at 0 and not at 1: an object on the stack has no counted owner until the
    // view refers to it.
    EXPECT_EQ(fresh.GetRefCount(), 1u);
    delete view;
    EXPECT_EQ(fresh.GetRefCount(), 0u);
}

TEST(ZLibReader, InflatesExactlyTheDecompressedLength) {
    std::vector<u8> plain = Pattern(100000);
    std::vector<u8> packed = Deflate(plain);
    packed.push_back(0xAB);  // what follows the stream stays for the input's next reader
    MemoryReader input(packed.data(), static_cast<u32>(packed.size()));
    {
        ZLibReader z(input, static_cast<u32>(packed.size() - 1), 100000);
        // Constructing the inflating reader already moves the input past the compressed bytes,
        // before anything is inflated; only the 0xAB is left.
        EXPECT_EQ(input.GetAvailableBytes(), 1u);
        std::vector<u8> out(100000);
        z.Skip(1000);
        z.Read(out.data(), 50000);
        z.Read(out.data() + 50000, 49000);
        // Skip drops 1000 bytes and the two reads take 50000 + 49000, so out holds plain from
        // offset 1000 up to its end at 100000.
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + 99000, plain.begin() + 1000));
        EXPECT_EQ(z.GetAvailableBytes(), 0u);
        EXPECT_DEATH(z.Read(out.data(), 1), "ZLibReader");
    }
    // The inflating reader held a reference to its input and gives it back when it goes out of
    // scope.
    EXPECT_EQ(input.GetRefCount(), 0u);
}

TEST(ZLibReader, CorruptStreamStopsTheProgram) {
    std::vector<u8> packed = Deflate(Pattern(5000));
    // The damage starts past the two-byte zlib header, so the stream still begins as a valid one.
    // The constructor stands outside the death check and has to accept it; the failure belongs to
    // Read.
    for (size_t i = 10; i < 30; ++i) packed[i] = 0xFF;
    MemoryReader input(packed.data(), static_cast<u32>(packed.size()));
    ZLibReader z(input, static_cast<u32>(packed.size()), 5000);
    std::vector<u8> out(5000);
    EXPECT_DEATH(z.Read(out.data(), 5000), "inflate failed");
}

// Gives each test its own file system with one 5000-byte file and one empty file. Memory is made
// thread-safe first, because some of the tests load on a manager's thread.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        MakeMemoryThreadSafe();
        fs_.files["a.bin"] = Pattern(5000);
        fs_.files["empty"] = {};
    }
    HostScheduler scheduler_;
    MemoryFileSystem fs_;
};

TEST_F(Files, FileReaderOpensOnFirstUse) {
    std::string name = "a.bin";
    {
        FileReader r(fs_, name);
        // Construction takes a reference to the file system but opens nothing; GetLength below is
        // the first call that needs the file.
        EXPECT_EQ(fs_.openCount, 0);
        EXPECT_EQ(fs_.GetRefCount(), 1u);
        EXPECT_EQ(r.GetLength(), 5000u);
        EXPECT_EQ(fs_.openCount, 1);
        u8 out[4];
        r.SetPosition(100);
        r.Read(out, 4);
        // Offset 100 holds 100 * 31 = 3100, which is 28 as a byte.
        EXPECT_EQ(out[0], Pattern(5000)[100]);
        EXPECT_EQ(r.GetPosition(), 104u);
    }
    // openCount goes down again on close, so 0 means that no file is left open.
    EXPECT_EQ(fs_.openCount, 0);
    EXPECT_EQ(fs_.GetRefCount(), 0u);
    // A reader that is never used must also be destructible without closing a file it never
    // opened.
    FileReader untouched(fs_, name);
    EXPECT_EQ(fs_.openCount, 0);
}

// A read that comes up short (the end of the file, or a medium that fails part-way) says how much it
// delivered, the position moves by that much, and a read-ahead stream over it passes on no stale bytes.
TEST_F(Files, ShortReadsReportTheirCountThroughEveryReader) {
    const std::vector<u8> data = Pattern(100000);
    fs_.files["big.bin"] = data;
    // The file still reports 100000 bytes, but reads deliver nothing from offset 40000 on.
    fs_.readable["big.bin"] = 40000;
    std::string name = "a.bin";
    FileReader r(fs_, name);
    u8 out[64];
    r.SetPosition(4990);
    // 4990 + 20 passes the end at 5000, so 10 bytes arrive.
    EXPECT_EQ(r.Read(out, 20), 10u);
    EXPECT_EQ(r.GetPosition(), 5000u);
    EXPECT_EQ(r.GetAvailableBytes(), 0u);
    EXPECT_EQ(r.Read(out, 20), 0u);

    std::string bigName = "big.bin";
    FileReader failing(fs_, bigName);
    failing.SetPosition(39990);
    EXPECT_EQ(failing.Read(out, 64), 10u);
    EXPECT_EQ(failing.GetPosition(), 40000u);

    ReadAheadManager manager(scheduler_, 64 * 1024, QZCore::Thread::PRIORITY_BELOW_NORMAL, 0);
    ReadAheadReader stream(new FileReader(fs_, bigName), 4 * ReadAheadReader::kBlockSize, manager);
    // What the stream does not deliver leaves the caller's buffer as it was.
    std::vector<u8> got(60000, 0xEE);
    // The first block is whole (32768 bytes) and the second holds 40000 - 32768 = 7232 valid
    // bytes. The read ends there, although the ring has two more blocks.
    EXPECT_EQ(stream.Read(got.data(), 60000), 40000u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 40000, data.begin()));
    EXPECT_EQ(stream.GetPosition(), 40000u);
    EXPECT_EQ(std::count(got.begin() + 40000, got.end(), 0xEE), 20000);
    // With the position at the failed spot a further read returns 0; it must not wait for data
    // that will never come.
    EXPECT_EQ(stream.Read(got.data(), 100), 0u);
}

TEST_F(Files, WholeFileWithoutAQueueIsReadyAtOnce) {
    // With a null queue the load is done by the time the constructor returns.
    WholeBufferedFileReader r(fs_, "a.bin", nullptr, Normal());
    ASSERT_TRUE(r.IsReady());
    ASSERT_EQ(r.GetLength(), 5000u);
    EXPECT_EQ(std::memcmp(r.GetBuffer(), Pattern(5000).data(), 5000), 0);
    u8 out[8];
    r.SetPosition(4996);
    // 4996 + 5 is one byte beyond the length of 5000.
    EXPECT_DEATH(r.Read(out, 5), "WholeBufferedFileReader");
    // Claiming passes ownership to the test, which therefore frees the memory itself; the reader
    // keeps a null buffer.
    void* claimed = r.ClaimBuffer();
    EXPECT_EQ(r.GetBuffer(), nullptr);
    EXPECT_EQ(static_cast<u8*>(claimed)[1], Pattern(5000)[1]);
    QZCore::Memory::Policy::Free(claimed);
}

TEST_F(Files, MissingOrEmptyFileIsAFailedLoadOfLengthZero) {
    for (const char* name : {"missing", "empty"}) {
        WholeBufferedFileReader r(fs_, name, nullptr, Normal());
        EXPECT_TRUE(r.IsReady());
        EXPECT_EQ(r.GetLength(), 0u) << name;
        EXPECT_EQ(r.GetBuffer(), nullptr) << name;
        // Reading zero bytes is allowed even without a buffer, so callers need no special case for
        // a failed load.
        r.Read(nullptr, 0);
    }
}

TEST_F(Files, CallerMemoryTooSmallIsNeverOverrun) {
    std::vector<u8> mem(5000 + 16, 0xCC);
    WholeBufferedFileReader small(fs_, "a.bin", mem.data(), 4000, nullptr);
    EXPECT_EQ(small.GetLength(), 0u);
    // The size is compared before any read, so all 5016 bytes keep their fill value.
    EXPECT_EQ(std::count(mem.begin(), mem.end(), 0xCC), 5016);
    WholeBufferedFileReader fits(fs_, "a.bin", mem.data(), 5000 + 16, nullptr);
    EXPECT_EQ(fits.GetLength(), 5000u);
    EXPECT_EQ(mem[4999], Pattern(5000)[4999]);
}

// A file whose read delivers less than its length (a disc that gives up part-way, an archive entry whose
// data ends early) is a failed load.
TEST_F(Files, AShortReadIsAFailedLoad) {
    // One byte short, 4999 of 5000, is enough to make both kinds of load fail.
    MemoryFileSystem shortReads;
    shortReads.files["a.bin"] = Pattern(5000);
    shortReads.readable["a.bin"] = 4999;
    WholeBufferedFileReader alloc(shortReads, "a.bin", nullptr, Normal());
    EXPECT_EQ(alloc.GetLength(), 0u);
    EXPECT_EQ(alloc.GetBuffer(), nullptr);
    std::vector<u8> mem(5000, 0xCC);
    WholeBufferedFileReader caller(shortReads, "a.bin", mem.data(), 5000, nullptr);
    EXPECT_EQ(caller.GetLength(), 0u);
    // Both loads must close the file on the failing path too.
    EXPECT_EQ(shortReads.openCount, 0);
}

// Blocks the loader thread until released, so a test can destroy readers whose tasks have not run yet.
class Gate : public QZCore::Thread::ITask {
public:
    void Execute() override {
        while (!open) std::this_thread::yield();
    }
    // Atomic because the test's thread sets it while the loader thread spins on it.
    std::atomic<bool> open{false};
};

// The wait of an abort for a read into the caller's memory is a mutex of the platform's scheduler.
TEST_F(Files, AMemLoadOnAQueueLocksWithTheSchedulersMutex) {
    FakeScheduler scheduler;
    QZCore::Thread::IScheduler* platform = QZCore::Debug::Assert::GetThreadScheduler();
    // The loading task fetches its scheduler through Assert when it is constructed, so the fake
    // has to be installed before the reader is made.
    QZCore::Debug::Assert::SetThreadScheduler(&scheduler);
    TestSupport::ManualQueue queue;
    std::vector<u8> mem(5000, 0xCC);
    {
        WholeBufferedFileReader r(fs_, "a.bin", mem.data(), 5000, &queue);
        FakeMutex* mutex = scheduler.Find("WholeBufferedFileReader");
        ASSERT_NE(nullptr, mutex);
        queue.RunAll();
        // The one lock is taken by the load itself; nothing has been aborted at this point.
        EXPECT_EQ(1, mutex->locks);
        ASSERT_TRUE(r.IsReady());
        EXPECT_EQ(5000u, r.GetLength());
    }
    // Destroying the reader must also destroy the task with its mutex. The platform's scheduler is
    // put back only afterwards, since the mutex belongs to the fake one.
    EXPECT_EQ(std::vector<std::string>{"WholeBufferedFileReader"}, scheduler.destroyed);
    QZCore::Debug::Assert::SetThreadScheduler(platform);
}

TEST_F(Files, AbortedMemLoadWritesNothing) {
    ReadAheadManager manager(scheduler_, 64 * 1024, QZCore::Thread::PRIORITY_BELOW_NORMAL, 0);
    // The gate occupies the loader thread, so the load queued behind it is still waiting when its
    // reader is destroyed.
    Gate* gate = new Gate;
    QZCore::Thread::TaskRunner gateRunner(gate, &manager.GetLoaderQueue());
    std::vector<u8> mem(5000, 0xCC);
    {
        WholeBufferedFileReader r(fs_, "a.bin", mem.data(), 5000, &manager.GetLoaderQueue());
        EXPECT_FALSE(r.IsReady());
    }
    // Queued after the abandoned load. Once this one is ready, the memory check below shows
    // whether the abandoned load wrote anything.
    WholeBufferedFileReader later(fs_, "a.bin", &manager.GetLoaderQueue(), Normal());
    gate->open = true;
    while (!later.IsReady()) std::this_thread::yield();
    EXPECT_EQ(later.GetLength(), 5000u);
    EXPECT_EQ(std::count(mem.begin(), mem.end(), 0xCC), 5000);
    while (!gateRunner.IsFinished()) std::this_thread::yield();
}

TEST(ReadAheadManager, ChoiceRules) {
    using M = QZCore::ByteStream::ReadAheadManager;
    // One row of inputs for ChooseStream: whether there is an active stream and how full it is,
    // whether there is any stream and how full the emptiest is, and whether tasks wait. The limits
    // 0.75 and 0.5 are exact as floats, so the rows on a limit test the comparison itself.
    struct Case {
        bool active;
        float activeRatio;
        bool any;
        float emptiest;
        bool tasks;
        M::Choice expected;
    } cases[] = {
        {true, 0.7f, true, 0.2f, false, M::CHOOSE_ACTIVE},     // the active stream keeps the disc below 0.75
        {true, 0.75f, true, 0.2f, false, M::CHOOSE_EMPTIEST},  // then a stream below a quarter takes over
        {true, 0.75f, true, 0.3f, false, M::CHOOSE_ACTIVE},    // else the active one fills up
        {false, 1.0f, true, 0.5f, true, M::CHOOSE_EMPTIEST},   // 0.5 is not above 0.5: no task yet
        {false, 1.0f, true, 0.6f, true, M::CHOOSE_NONE},       // tasks get their turn
        {false, 1.0f, true, 0.6f, false, M::CHOOSE_EMPTIEST}, {true, 1.0f, true, 1.0f, false, M::CHOOSE_NONE},
        {false, 1.0f, false, 0.0f, true, M::CHOOSE_NONE},  // no streams: the queue is served
    };
    for (const Case& c : cases) {
        EXPECT_EQ(M::ChooseStream(c.active, c.activeRatio, c.any, c.emptiest, c.tasks), c.expected)
            << c.activeRatio << " " << c.emptiest;
    }
}

// Shares one scheduler among its tests but makes a new manager for each. Readers are locals of the
// test bodies and so are gone before manager_ is destroyed, which would otherwise stop the
// program.
class ReadAhead : public ::testing::Test {
protected:
    static HostScheduler& Scheduler() {
        MakeMemoryThreadSafe();
        // Created on first use, after memory was made thread-safe, and outliving every fixture
        // object that refers to it.
        static HostScheduler scheduler;
        return scheduler;
    }
    ReadAhead() : scheduler_(Scheduler()), manager_(scheduler_, 64 * 1024, QZCore::Thread::PRIORITY_BELOW_NORMAL, 0) {}
    // The reader owns the MemoryReader, but the bytes stay with the caller: tests declare the
    // vector before the reader so that it lives longer.
    ReadAheadReader* Make(const std::vector<u8>& data, u32 bufferSize) {
        return new ReadAheadReader(new MemoryReader(data.data(), static_cast<u32>(data.size())), bufferSize, manager_);
    }
    HostScheduler& scheduler_;
    ReadAheadManager manager_;
};

// Counts through a reference, so the counter has to outlive the task; it is atomic because the
// loader thread increments it.
class CountingTask : public QZCore::Thread::ITask {
public:
    explicit CountingTask(std::atomic<int>& count) : count_(count) {}
    void Execute() override { ++count_; }
    std::atomic<int>& count_;
};

TEST_F(ReadAhead, DeliversEveryByteOfAFileLargerThanTheRingWhileTasksRun) {
    // 700001 bytes are 21 whole blocks and 11873 bytes more, so a ring of three blocks is reused
    // many times and ends on a partial block.
    const std::vector<u8> data = Pattern(700001);
    for (bool wrap : {false, true}) {
        std::atomic<int> tasksRun{0};
        std::vector<std::unique_ptr<QZCore::Thread::TaskRunner>> runners;
        std::unique_ptr<ReadAheadReader> r(Make(data, 3 * ReadAheadReader::kBlockSize));
        r->SetWrapAround(wrap);
        for (int i = 0; i < 20; ++i) {
            runners.emplace_back(
                new QZCore::Thread::TaskRunner(new CountingTask(tasksRun), &manager_.GetLoaderQueue()));
        }
        for (int pass = 0; pass < 2; ++pass) {
            r->SetPosition(0);
            std::vector<u8> out(data.size());
            size_t pos = 0;
            // Read sizes run 1, 8, 57, 400, 2801, 19608, 37257 and so on, up to 50000 at most, so
            // reads start at odd offsets and some cross block borders.
            for (u32 step = 1; pos < data.size(); step = step * 7 % 50000 + 1) {
                u32 n = static_cast<u32>(std::min<size_t>(step, data.size() - pos));
                r->Read(out.data() + pos, n);
                pos += n;
            }
            EXPECT_EQ(out, data) << "wrap " << wrap << " pass " << pass;
        }
        // Tasks share the thread with the stream's loads; waiting for each shows that streaming
        // does not starve them.
        for (auto& runner : runners) {
            while (!runner->IsFinished()) std::this_thread::yield();
        }
        EXPECT_EQ(tasksRun, 20);
    }
}

// An input whose reads, once gated, wait until the test opens the gate; it notes a read that ends after its
// owner was told the reader is gone.
class GatedReader : public MemoryReader {
public:
    // Kept outside the reader because the stream owns and deletes its input, while the test still
    // looks at the flags afterwards.
    struct State {
        std::atomic<bool> gated{false}, entered{false}, open{false}, ownerDone{false}, readAfterOwner{false};
    };
    GatedReader(const std::vector<u8>& data, State& state)
        : MemoryReader(data.data(), static_cast<u32>(data.size())), state_(state) {}
    u32 Read(void* buffer, u32 length) override {
        // The gate is off while the stream's constructor fills the ring; a wait there would never
        // end, as the test could not go on to open it.
        if (state_.gated) {
            state_.entered = true;
            while (!state_.open) std::this_thread::yield();
        }
        u32 n = MemoryReader::Read(buffer, length);
        if (state_.ownerDone) state_.readAfterOwner = true;
        return n;
    }

private:
    State& state_;
};

TEST_F(ReadAhead, DestroyingTheReaderWaitsForALoadInProgressAndEndsAllReadsOfTheInput) {
    const std::vector<u8> data = Pattern(8 * ReadAheadReader::kBlockSize);
    GatedReader::State state;
    std::unique_ptr<ReadAheadReader> r(
        new ReadAheadReader(new GatedReader(data, state), 2 * ReadAheadReader::kBlockSize, manager_));
    // Both blocks of the ring are loaded by now, so the next read of the input is made by the
    // manager's thread.
    state.gated = true;
    // Reading the first block through hands it back to the manager, whose thread loads the third.
    std::vector<u8> out(ReadAheadReader::kBlockSize);
    r->Read(out.data(), static_cast<u32>(out.size()));
    while (!state.entered) std::this_thread::yield();
    // Opened from another thread, because the reset below blocks this one until the gated load has
    // ended.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        state.open = true;
    });
    r.reset();
    // From here on a read of the input that ends is an error, which the reader records in
    // readAfterOwner.
    state.ownerDone = true;
    opener.join();
    // The manager deletes the loader on its own thread: give it time to do anything it still would.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(state.readAfterOwner);
}

TEST_F(ReadAhead, SeeksAndReadOrderSegments) {
    const std::vector<u8> data = Pattern(500000);
    std::unique_ptr<ReadAheadReader> r(Make(data, 4 * ReadAheadReader::kBlockSize));
    r->SetReadOrder({{300000, 100000}, {0, 70000}});
    r->SetWrapAround(true);
    u8 out[5000];
    // The positions jump between and within the segments, and 395000 and 65000 read exactly up to
    // a segment's end (400000 and 70000).
    for (u64 p : {300000ull, 395000ull, 0ull, 65000ull, 360000ull, 12345ull, 300001ull}) {
        r->SetPosition(p);
        u32 n = static_cast<u32>(std::min<u64>(sizeof(out), data.size() - p));
        r->Read(out, n);
        EXPECT_EQ(std::memcmp(out, data.data() + p, n), 0) << p;
    }
    EXPECT_DEATH(r->Read(out, 500000), "ReadAheadReader");
}

TEST_F(ReadAhead, BlockCountAndSegmentMerging) {
    const std::vector<u8> small = Pattern(20000);
    std::unique_ptr<ReadAheadReader> r(Make(small, 1 << 20));
    // A reader made over a small file is full when its constructor returns.
    u8 out[20000];
    r->Read(out, 20000);
    EXPECT_EQ(std::memcmp(out, small.data(), 20000), 0);

    const std::vector<u8> data = Pattern(200000);
    // A loader used directly has no manager thread behind it, so its state changes only through
    // the calls made here.
    ReadAheadReader::Loader loader(new MemoryReader(data.data(), 200000), 1 << 20, scheduler_);
    // 200000 bytes need 7 blocks (6 * 32768 = 196608), far fewer than the 32 that 1 MiB would
    // hold. The 20000-byte input below would need one, but gets two.
    EXPECT_EQ(loader.GetNumBlocks(), 7u);
    ReadAheadReader::Loader tiny(new MemoryReader(small.data(), 20000), 1 << 20, scheduler_);
    EXPECT_EQ(tiny.GetNumBlocks(), 2u);
    // The first segment ends in the block from 65536, where the second begins, so they become one
    // that ends with the second: 65536 + 1000 = 66536.
    loader.SetReadOrder({{0, 70000}, {65536, 1000}});
    auto order = loader.GetReadOrder();
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0].length, 66536u);
    // Here the second segment begins one block before the one in which the first ends, and both
    // are kept.
    loader.SetReadOrder({{0, 70000}, {32768, 50000}});
    EXPECT_EQ(loader.GetReadOrder().size(), 2u);
}

TEST_F(ReadAhead, SeekingForwardInsideTheRingRecyclesTheBlocksBefore) {
    const std::vector<u8> data = Pattern(400000);
    ReadAheadReader::Loader loader(new MemoryReader(data.data(), 400000), 4 * ReadAheadReader::kBlockSize, scheduler_);
    ASSERT_EQ(loader.GetBlockStatus(2), ReadAheadReader::Loader::LOADED);
    loader.SetPosition(2 * ReadAheadReader::kBlockSize + 5);
    EXPECT_EQ(loader.GetFirstBlock(), 2u);
    EXPECT_EQ(loader.GetBlockStatus(2), ReadAheadReader::Loader::LOADED);
    // The ring held blocks 0 to 3 of the file, so the two slots passed over take the next ones, 4
    // and 5. They stay MUST_LOAD because nothing calls Tick.
    EXPECT_EQ(loader.GetBlockStart(0), 4u * ReadAheadReader::kBlockSize);
    EXPECT_EQ(loader.GetBlockStart(1), 5u * ReadAheadReader::kBlockSize);
    EXPECT_EQ(loader.GetBlockStatus(0), ReadAheadReader::Loader::MUST_LOAD);
}

TEST_F(ReadAhead, WithoutWrapAroundUsedBlocksAreNotRefilledAfterTheEnd) {
    const std::vector<u8> data = Pattern(3 * ReadAheadReader::kBlockSize);
    for (bool wrap : {false, true}) {
        ReadAheadReader::Loader loader(new MemoryReader(data.data(), static_cast<u32>(data.size())),
                                       2 * ReadAheadReader::kBlockSize, scheduler_);
        loader.SetWrapAround(wrap);
        std::vector<u8> out(ReadAheadReader::kBlockSize);
        loader.Read(out.data(), ReadAheadReader::kBlockSize);  // block 0 -> position 2 blocks (the last)
        // Does the manager thread's work by hand: loads the file's third block into the slot that
        // the first read freed.
        loader.Tick();
        loader.Read(out.data(), ReadAheadReader::kBlockSize);  // block 1 used up: the order is prefetched
        // With wrapping, the used slot is queued again for position 0; without it nothing is left
        // to fetch, so the slot keeps its old data and status.
        EXPECT_EQ(loader.GetBlockStatus(1),
                  wrap ? ReadAheadReader::Loader::MUST_LOAD : ReadAheadReader::Loader::LOADED);
        if (wrap) {
            EXPECT_EQ(loader.GetBlockStart(1), 0u);
        }
    }
}

TEST_F(ReadAhead, EmptyInputAndEarlyDestructionAreSafe) {
    // Taken before any reader exists, to show later that each reader returned its reference.
    const u32 managerRefs = manager_.GetRefCount();
    std::vector<u8> empty;
    std::unique_ptr<ReadAheadReader> r(Make(empty, 1 << 20));
    EXPECT_EQ(r->GetLength(), 0u);
    r->Read(nullptr, 0);
    r->SetReadOrder({});
    r->SetPosition(0);
    EXPECT_EQ(r->GetPosition(), 0u);
    EXPECT_FALSE(r->IsBlockedOnRead());
    r.reset();
    EXPECT_EQ(manager_.GetRefCount(), managerRefs);

    // Readers destroyed before their first block arrived let go of the manager, which goes on serving its
    // loader queue (and can be destroyed: no stream of theirs stays registered).
    const std::vector<u8> data = Pattern(1 << 20);
    for (int i = 0; i < 10; ++i) delete Make(data, 8 * ReadAheadReader::kBlockSize);
    EXPECT_EQ(manager_.GetRefCount(), managerRefs);
    std::atomic<int> tasksRun{0};
    QZCore::Thread::TaskRunner runner(new CountingTask(tasksRun), &manager_.GetLoaderQueue());
    // The limit turns a manager that no longer serves its queue into a failed check instead of a
    // test that never ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!runner.IsFinished() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(tasksRun, 1);
}

TEST(ReadAheadManagerDeath, DestroyedWithAReaderStillRegisteredStopsInsteadOfHanging) {
    // The scheduler, its threads and the manager are all created inside the statement, so they
    // exist only in the child process. The reader is left undeleted on purpose, to be still
    // registered when the manager goes.
    EXPECT_DEATH(
        {
            MakeMemoryThreadSafe();
            HostScheduler scheduler;
            std::vector<u8> data(100000, 1);
            ReadAheadManager* manager =
                new ReadAheadManager(scheduler, 64 * 1024, QZCore::Thread::PRIORITY_BELOW_NORMAL, 0);
            new ReadAheadReader(new MemoryReader(data.data(), 100000), 65536, *manager);
            delete manager;
        },
        "streams are registered");
}

}  // namespace
