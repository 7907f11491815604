/*
 * Exercises the exception queue's ordering, reference counts and locking against a fake scheduler
 * whose mutex reports its lock depth, then the stock exception's choice handling. The queue tests
 * insert exceptions, take them from the front and compare counts and depth along the way. The last
 * test passes a choice between two real threads.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/Exceptions/StaticException.h"
#include "Core/CrossPlat/Thread/Tests/FakeScheduler.h"

using namespace QZCore::Exceptions;

namespace {

// Three empty options make an exception without choices. The queue does not delete it, so the test
// must.
StaticException* Make(IException::Priority priority) {
    return new StaticException(IException::DISC, "title", "message", "", "", "", priority);
}

// Empties the queue front first and returns what came out.
std::vector<IException*> Drain(ExceptionQueue& queue) {
    std::vector<IException*> order;
    for (;;) {
        IException* first = queue.AcquireFirstException();
        if (!first) break;
        order.push_back(first);
        // Runs while the acquire above still holds the mutex, so it depends on the lock being
        // recursive. Without the removal the loop would get the same front entry forever.
        queue.Remove(*first);
        queue.ReleaseException(first);
    }
    return order;
}

// Removes itself from the queue when the player chooses, as a raiser's own exception may.
class SelfRemoving : public StaticException {
public:
    explicit SelfRemoving(ExceptionQueue& queue)
        : StaticException(IException::SAVE, "t", "m", "OK", "", "", IException::NORMAL), queue_(queue) {}
    void Callback(u32 choice) override {
        StaticException::Callback(choice);
        // Called between acquire and release, so this locks the mutex a second time on the same
        // thread.
        queue_.Remove(*this);
    }

private:
    ExceptionQueue& queue_;
};

class ExceptionQueueTest : public ::testing::Test {
protected:
    FakeScheduler scheduler;
    // Declared after the scheduler because it is built from it; members are destroyed in reverse
    // order, so the scheduler also outlives the queue.
    ExceptionQueue queue{scheduler};
    FakeMutex& mutex() { return *scheduler.lastMutex; }
};

}  // namespace

TEST_F(ExceptionQueueTest, OrdersByDescendingPriorityThenFirstInFirstOut) {
    StaticException* a = Make(IException::NORMAL);
    StaticException* b = Make(IException::HIGHEST);
    StaticException* c = Make(IException::NORMAL);
    StaticException* d = Make(IException::LOWEST);
    for (StaticException* e : {a, b, c, d}) queue.Insert(*e);
    // b leads with priority 4, a and c tie at 2 and keep their insertion order, and d comes last
    // with 0.
    std::vector<IException*> expected = {b, a, c, d};
    EXPECT_EQ(expected, Drain(queue));
    for (StaticException* e : {a, b, c, d}) {
        // Removal gave back the queue's reference, and the object still exists for the test to
        // delete.
        EXPECT_EQ(0u, e->GetRefCount());
        delete e;
    }
}

TEST_F(ExceptionQueueTest, SameObjectTwiceIsQueuedTwiceAndRemovedOneAtATime) {
    StaticException* a = Make(IException::NORMAL);
    queue.Insert(*a);
    queue.Insert(*a);
    // One reference per entry, not per distinct object.
    EXPECT_EQ(2u, a->GetRefCount());
    queue.Remove(*a);
    EXPECT_EQ(1u, a->GetRefCount());
    IException* first = queue.AcquireFirstException();
    EXPECT_EQ(a, first);
    queue.ReleaseException(first);
    queue.Remove(*a);
    queue.Remove(*a);  // no longer queued: ignored
    EXPECT_EQ(0u, a->GetRefCount());
    EXPECT_EQ(nullptr, queue.AcquireFirstException());
    delete a;
}

TEST_F(ExceptionQueueTest, EmptyAcquireLeavesTheMutexFreeAndReleasingNullIsHarmless) {
    EXPECT_EQ(nullptr, queue.AcquireFirstException());
    // An acquire that finds nothing has already unlocked, so there is nothing to release.
    EXPECT_EQ(0, mutex().Depth());
    queue.ReleaseException(nullptr);
    EXPECT_EQ(0, mutex().Depth());
}

TEST_F(ExceptionQueueTest, AcquireHoldsTheMutexUntilReleaseAndACallbackMayRemoveItself) {
    // Lives on the stack and is destroyed before the fixture's queue, so it has to be out of the
    // queue by the end of the test; its Callback sees to that.
    SelfRemoving e(queue);
    queue.Insert(e);
    IException* first = queue.AcquireFirstException();
    ASSERT_EQ(&e, first);
    EXPECT_EQ(1, mutex().Depth());
    first->Callback(0);  // locks the queue again on the same thread
    // The nested lock went to 2 and back to 1: removing the entry does not end the consumer's own
    // hold.
    EXPECT_EQ(1, mutex().Depth());
    // The pointer is just tested for null, so releasing works although the entry has already left
    // the queue.
    queue.ReleaseException(first);
    EXPECT_EQ(0, mutex().Depth());
    EXPECT_TRUE(e.IsChoiceMade());
    EXPECT_EQ(nullptr, queue.AcquireFirstException());
}

TEST_F(ExceptionQueueTest, DestructionDropsTheReferencesOfQueuedExceptions) {
    StaticException* a = Make(IException::NORMAL);
    {
        // The inner scope destroys the queue while the exception is still in it, before the count
        // is read again.
        FakeScheduler other;
        ExceptionQueue q(other);
        q.Insert(*a);
        EXPECT_EQ(1u, a->GetRefCount());
    }
    EXPECT_EQ(0u, a->GetRefCount());
    delete a;
}

TEST(StaticException, CountsChoicesUpToTheFirstEmptyOption) {
    struct Case {
        const char* o1;
        const char* o2;
        const char* o3;
        u32 expected;
    } cases[] = {{"", "b", "c", 0}, {"a", "", "c", 1}, {"a", "b", "", 2}, {"a", "b", "c", 3}};
    // Counting stops at the first gap: in the first case "b" and "c" are set, yet the empty first
    // option gives 0.
    for (const Case& c : cases) {
        StaticException e(IException::SAVE, "t", "m", c.o1, c.o2, c.o3, IException::NORMAL);
        EXPECT_EQ(c.expected, e.GetNumChoices()) << c.o1 << "|" << c.o2 << "|" << c.o3;
    }
    StaticException e(IException::INPUT, "title", "msg", "yes", "no", "maybe", IException::ABOVE_NORMAL);
    EXPECT_EQ(IException::INPUT, e.GetType());
    EXPECT_EQ(IException::ABOVE_NORMAL, e.GetPriority());
    EXPECT_EQ("title", e.GetTitleText());
    EXPECT_EQ("msg", e.GetMessageText());
    EXPECT_EQ("no", e.GetChoiceText(1));
    // Valid indexes are 0 to 2, so 3 yields an empty text.
    EXPECT_EQ("", e.GetChoiceText(3));
    EXPECT_FALSE(e.UseOwnRendering());
    EXPECT_FALSE(e.UseBigMessageBox());
    EXPECT_FALSE(e.IsFinishedProcessing());
    EXPECT_STREQ("IException", e.GetDebugName());
}

TEST(StaticException, TheFirstChoiceSticks) {
    StaticException e(IException::SAVE, "t", "m", "a", "b", "", IException::NORMAL);
    EXPECT_FALSE(e.IsChoiceMade());
    e.Callback(1);
    // Ignored, because the flag is already set by the choice of 1.
    e.Callback(0);
    EXPECT_TRUE(e.IsChoiceMade());
    EXPECT_EQ(1u, e.GetChoice());
}

TEST(StaticException, ChoiceMadeOnOneThreadIsSeenWholeByAnother) {
    StaticException e(IException::SAVE, "t", "m", "a", "b", "c", IException::NORMAL);
    // Not a number the test delivers, so a thread that never stored its reading would be noticed.
    u32 seen = 99;
    std::thread raiser([&] {
        while (!e.IsChoiceMade()) std::this_thread::yield();
        // The loop ended on a true flag, which was stored after the number, so this reads 2 and
        // not the initial 0.
        seen = e.GetChoice();
    });
    e.Callback(2);
    // Joining first makes the plain variable written by the other thread readable here without a
    // race.
    raiser.join();
    EXPECT_EQ(2u, seen);
}
