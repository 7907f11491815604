#include "ConsoleSdk/GXLock.h"

#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ConsoleSdk/GXTally.h"

namespace GXInternal {

bool BarrierReady() {
    static const bool ready = [] {
        const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        if (commands < 0 || !(commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED)) return false;
        return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return ready;
}

void GXLock::Forget() {
    tGX.ending = true;
    if (tHeld.load(std::memory_order_relaxed) != 0) return;  // ends inside a primitive: stays held
    AnnounceLock(this);
    TakeWord();
    AnnounceLocked(this);
    AnnounceUnlock(this);
    ReleaseWord();
    AnnounceUnlocked(this);
}

void GXLock::LockOnWord() {
    tHeld.store(0, std::memory_order_release);  // a thread taking this one's bias away may go on
    TakeWord();
    tHeld.store(1, std::memory_order_relaxed);
    GXThread& t = tGX;
    t.onWord = true;
    if (lastOnWord_ != &t) {
        lastOnWord_ = &t;
        t.streak = 0;
    }
}

void GXLock::UnlockWord() {
    GXThread& t = tGX;
    t.onWord = false;
    tHeld.store(0, std::memory_order_relaxed);
    if (++t.streak >= kBiasAfter && biasAllowed_ && !t.ending && BarrierReady()) {
        // Kept for good: the word says so, unless someone sleeps on it.
        ownerHeld_ = &tHeld;
        ownerBiased_ = &tBiased;
        tBiased.store(1, std::memory_order_relaxed);
        int expected = kWordHeld;
        if (word_.compare_exchange_strong(expected, kWordBiased, std::memory_order_release)) {
            tGXEnd.armed = true;
            return;
        }
        tBiased.store(0, std::memory_order_relaxed);
    }
    ReleaseWord();
}

void GXLock::TakeWord() {
    int v = kWordFree;
    if (word_.compare_exchange_strong(v, kWordHeld, std::memory_order_acquire)) return;
    for (;;) {
        if (v == kWordBiased) {
            if (TakeBiasAway()) return;
            v = word_.load(std::memory_order_relaxed);
        } else if (v == kWordFree) {
            // Others may sleep on it too: whoever takes it after a sleep wakes the next one.
            if (word_.compare_exchange_strong(v, kWordContended, std::memory_order_acquire)) return;
        } else {
            if (v == kWordHeld && !word_.compare_exchange_strong(v, kWordContended, std::memory_order_relaxed))
                continue;
            syscall(SYS_futex, reinterpret_cast<int*>(&word_), FUTEX_WAIT_PRIVATE, kWordContended, nullptr, nullptr, 0);
            v = word_.load(std::memory_order_relaxed);
        }
    }
}

void GXLock::ReleaseWord() {
    if (word_.exchange(kWordFree, std::memory_order_release) == kWordContended)
        syscall(SYS_futex, reinterpret_cast<int*>(&word_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

bool GXLock::TakeBiasAway() {
    int expected = kWordBiased;
    if (!word_.compare_exchange_strong(expected, kWordContended, std::memory_order_acquire)) return false;
    ownerBiased_->store(0, std::memory_order_seq_cst);
    syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
    // The owner's call (or primitive) ends without waiting on anything but this lock.
    for (int spins = 0; ownerHeld_->load(std::memory_order_acquire) != 0; ++spins) {
        if (spins < 100)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    ownerHeld_ = nullptr;
    ownerBiased_ = nullptr;
    return true;
}

}  // namespace GXInternal
