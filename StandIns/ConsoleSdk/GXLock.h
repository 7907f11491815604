#pragma once
// The graphics processor stand-in's lock: one thread at a time holds the processor (GXProcessor.h).
#include <atomic>

// ThreadSanitizer does not know this lock: it is told of every outermost hold and its end.
#if defined(__SANITIZE_THREAD__)
#define GX_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GX_TSAN 1
#endif
#endif
#ifdef GX_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace GXInternal {

// Every call holds the processor while it runs, and GXBegin holds it until its GXEnd (the vertices in between
// find it theirs). Nothing is held between calls, so a thread that blocks outside a call (a sleep, a retrace
// wait, a mutex, its end) never keeps another thread waiting.
//
// The thread that takes the lock many times in a row with nobody else in between (the one that draws) gets
// the bias: it then takes the lock with a plain store and a compare, and lets go with a plain store, no atomic
// instruction. Another thread that needs the processor takes the bias away: it clears the owner's mark, makes
// every running thread of the process pass a full memory barrier (membarrier), and waits for the owner to
// leave the call it may be in. After the barrier either the owner's "in a call" is visible, or the owner's
// next call sees its mark gone and takes the lock word as everybody else does. So a thread waiting for the
// processor gets it at the end of the owner's current call (or primitive), whatever the owner does after.
// Without the barrier (an old kernel) nobody gets the bias.
//
// The lock word: free, held, held with sleepers (maybe), or held for good by the thread with the bias.
enum : int { kWordFree = 0, kWordHeld = 1, kWordContended = 2, kWordBiased = 3 };
// Holds in a row on the word, by one thread with nobody in between, that earn it the bias.
const int kBiasAfter = 16;

// Each thread's depth of hold (calls in progress, a primitive) and its mark "has the bias". A thread taking
// the bias away clears the owner's mark and then reads the owner's depth. (Variables of their own: a thread
// reaches them in one instruction.)
inline thread_local std::atomic<int> tHeld{0};
inline thread_local std::atomic<int> tBiased{0};

// The rest of a thread's part in the lock, its own alone.
struct GXThread {
    bool onWord = false;  // the hold is on the word, not on the bias
    bool ending = false;  // the thread is ending: never biased again
    int streak = 0;       // holds on the word in a row
};
inline thread_local GXThread tGX;

// The barrier of every running thread of the process; registered once, before the first bias.
bool BarrierReady();

#ifdef GX_TSAN
inline void AnnounceLock(void* lock) { __tsan_mutex_pre_lock(lock, 0); }
inline void AnnounceLocked(void* lock) { __tsan_mutex_post_lock(lock, 0, 0); }
inline void AnnounceUnlock(void* lock) { __tsan_mutex_pre_unlock(lock, 0); }
inline void AnnounceUnlocked(void* lock) { __tsan_mutex_post_unlock(lock, 0); }
#else
inline void AnnounceLock(void*) {}
inline void AnnounceLocked(void*) {}
inline void AnnounceUnlock(void*) {}
inline void AnnounceUnlocked(void*) {}
#endif

// The thread's own mark "has the bias", read with acquire: a relaxed load and a fence, so that the thread's
// variable is reached in one instruction (ThreadSanitizer, which knows no fences, gets the acquire load).
__attribute__((always_inline)) inline bool HasBias() {
#ifdef GX_TSAN
    return tBiased.load(std::memory_order_acquire) != 0;
#else
    const bool biased = tBiased.load(std::memory_order_relaxed) != 0;
    std::atomic_thread_fence(std::memory_order_acquire);
    return biased;
#endif
}

class GXLock {
public:
    constexpr GXLock() = default;
    __attribute__((always_inline)) void lock() {
        const int depth = tHeld.load(std::memory_order_relaxed);
        tHeld.store(depth + 1, std::memory_order_relaxed);
        if (depth != 0) return;
        AnnounceLock(this);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (__builtin_expect(!HasBias(), 0)) LockOnWord();
        AnnounceLocked(this);
    }
    __attribute__((always_inline)) void unlock() {
        const int depth = tHeld.load(std::memory_order_relaxed) - 1;
        if (depth != 0) {
            tHeld.store(depth, std::memory_order_relaxed);
            return;
        }
        AnnounceUnlock(this);
        if (__builtin_expect(tGX.onWord, 0)) {
            UnlockWord();
        } else {
            tHeld.store(0, std::memory_order_release);
        }
        AnnounceUnlocked(this);
    }
    // The bias's way in: true when the calling thread held nothing and now holds the lock on its bias (let
    // go with LeaveBiased); false, holding nothing, otherwise.
    __attribute__((always_inline)) bool EnterBiased() {
        if (tHeld.load(std::memory_order_relaxed) != 0) return false;
        tHeld.store(1, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (__builtin_expect(HasBias(), 1)) {
            AnnounceLock(this);
            AnnounceLocked(this);
            return true;
        }
        tHeld.store(0, std::memory_order_release);
        return false;
    }
    __attribute__((always_inline)) void LeaveBiased() {
        AnnounceUnlock(this);
        tHeld.store(0, std::memory_order_release);
        AnnounceUnlocked(this);
    }
    // While a recording keeps calls nobody gets the bias: the bias's state calls keep nothing. Called with the
    // lock held; a hold of the caller's on its bias moves onto the word (any other thread's bias went when the
    // caller took the lock).
    void SetBiasAllowed(bool allowed) {
        biasAllowed_ = allowed;
        if (allowed || !tBiased.load(std::memory_order_relaxed) || tGX.onWord) return;
        int expected = kWordBiased;
        if (word_.compare_exchange_strong(expected, kWordHeld, std::memory_order_acquire)) {
            tBiased.store(0, std::memory_order_relaxed);
            ownerHeld_ = nullptr;
            ownerBiased_ = nullptr;
            tGX.onWord = true;
            lastOnWord_ = &tGX;
        }
        // Else a thread is taking the bias away, and waits for this hold to end.
    }
    // The calling thread holds the lock.
    static bool HeldHere() { return tHeld.load(std::memory_order_relaxed) != 0; }

    // A thread that had the bias ends: it gives it back, and waits for a thread taking it away to be done
    // with its marks.
    void Forget();

private:
    __attribute__((noinline)) void LockOnWord();
    __attribute__((noinline)) void UnlockWord();
    void TakeWord();
    void ReleaseWord();
    // Takes the word from the thread with the bias, once that thread is out of its call.
    bool TakeBiasAway();

    static_assert(sizeof(std::atomic<int>) == sizeof(int), "the lock word is slept on as an int");
    std::atomic<int> word_{kWordFree};
    // The marks of the thread with the bias; set and read by the word's holder.
    std::atomic<int>* ownerHeld_ = nullptr;
    std::atomic<int>* ownerBiased_ = nullptr;
    const GXThread* lastOnWord_ = nullptr;  // the thread that held the word last; only its holder touches it
    bool biasAllowed_ = true;               // the holder's alone
};

// Holds the lock for a scope; inlined whole into every call.
class GXHold {
public:
    __attribute__((always_inline)) explicit GXHold(GXLock& lock) : lock_(lock) { lock_.lock(); }
    __attribute__((always_inline)) ~GXHold() { lock_.unlock(); }
    GXHold(const GXHold&) = delete;
    GXHold& operator=(const GXHold&) = delete;

private:
    GXLock& lock_;
};

}  // namespace GXInternal
