// Graphics processor stand-in: simulates the command FIFO with its breakpoint, the draw-sync tokens and the
// display copies, records the calls while a test asks, and can draw flat and textured primitives in
// software. Its memory is the host's (HostMemory.h).
#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/Host.h"

// The stages' arithmetic on each pixel drawn in software: a few values on the stack a pixel, no memory of its
// own; the sanitizers' checks are left out of it, which made each pixel cost several times as much.
#define TAVIMO_PIXEL_WORK __attribute__((no_sanitize("address", "undefined")))

namespace {

const int kEfbWidth = 640;
const int kEfbHeight = 528;
const uint32_t kCommandBytes = 8;
// TAVIMO_FRAME_PNG_AT without TAVIMO_FRAME_PNG_FROM: software drawing starts this many display copies before.
const uint32_t kPictureLead = 10;
// A picture asked for as the run goes (AskPictureAfter): drawn from the copy before it, which redraws the
// whole frame.
const uint32_t kAskedLead = 1;

// The source rectangle of a display copy as it was when the copy was queued (software drawing only), kept
// until the frame buffer it went to is read, overwritten or no longer on screen.
struct Snapshot {
    Host::HostVector<uint32_t> image;
    int width = 0, height = 0, lines = 0;
    int refs = 0;
    int Stride() const { return (width + 15) / 16 * 16; }
    bool ShowsSomething() const {
        for (uint32_t c : image)
            if (c >> 8) return true;
        return false;
    }
};

struct Pending {
    uint64_t position;  // FIFO position just past the command
    bool isCopy;
    uint16_t token;
    void* dest;
    int snapshot = -1;  // copies drawn in software: the picture copied
};

// A copy the processor carried out whose picture is not yet in the frame buffer's memory.
struct Written {
    const void* dest;
    int snapshot;
};

// The last frame that showed something (else the last one on screen): its picture, or a copy of its frame
// buffer's bytes once a later copy was about to overwrite them, or else the frame buffer itself.
struct LastShown {
    const void* xfb = nullptr;
    int width = 0, height = 0;
    int snapshot = -1;
    bool something = false;  // not all black
    bool saved = false;
    Host::HostVector<uint8_t> bytes;
};

// ---- The processor's lock ----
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
thread_local std::atomic<int> tHeld{0};
thread_local std::atomic<int> tBiased{0};

// The rest of a thread's part in the lock, its own alone.
struct GXThread {
    bool onWord = false;  // the hold is on the word, not on the bias
    bool ending = false;  // the thread is ending: never biased again
    int streak = 0;       // holds on the word in a row
};
thread_local GXThread tGX;

// Gives the bias back when a thread that had it ends (armed when it first gets the bias), and hands the processor
// the bytes of a plain run the thread still has (tallied when it first goes the quick way).
struct GXThreadEnd {
    bool armed = false;
    bool tallied = false;
    ~GXThreadEnd();
};
thread_local GXThreadEnd tGXEnd;

// ---- A plain run's command bytes ----
// In a plain run nothing reads the processor's state: no test records or looks at it and no picture is drawn. A
// call that only sets state, a vertex, GXBegin and GXEnd then cost one add: the command's bytes are tallied by
// the calling thread itself (as the console's write-gather pipe holds what the processor has not taken yet),
// and the tally joins the FIFO's write position when the thread next takes the processor (any other call:
// every command is queued, every position read and every breakpoint set there) or ends. The processor sees the
// same bytes before the same commands; the drawing thread's own reads of the position see all of its bytes,
// another thread's see them once the drawing thread has queued its next command.
// The tally is negative while the thread's calls go the long way: before its first call, and in a run that is
// not plain. (A long-way call adds its bytes to it too: kLongWay is far enough from 0 for any run.)
const int64_t kLongWay = INT64_MIN / 2;
thread_local int64_t tTally = kLongWay;

// The quick way of a plain run: true when the bytes are tallied and nothing else is to be done.
__attribute__((always_inline)) inline bool Tallied(uint32_t bytes) {
    return __builtin_expect((tTally += bytes) >= 0, 1);
}

// The barrier of every running thread of the process; registered once, before the first bias.
bool BarrierReady() {
    static const bool ready = [] {
        const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        if (commands < 0 || !(commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED)) return false;
        return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return ready;
}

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
    void Forget() {
        tGX.ending = true;
        if (tHeld.load(std::memory_order_relaxed) != 0) return;  // ends inside a primitive: stays held
        AnnounceLock(this);
        TakeWord();
        AnnounceLocked(this);
        AnnounceUnlock(this);
        ReleaseWord();
        AnnounceUnlocked(this);
    }

private:
    __attribute__((noinline)) void LockOnWord() {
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
    __attribute__((noinline)) void UnlockWord() {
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
    void TakeWord() {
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
                syscall(SYS_futex, reinterpret_cast<int*>(&word_), FUTEX_WAIT_PRIVATE, kWordContended, nullptr, nullptr,
                        0);
                v = word_.load(std::memory_order_relaxed);
            }
        }
    }
    void ReleaseWord() {
        if (word_.exchange(kWordFree, std::memory_order_release) == kWordContended)
            syscall(SYS_futex, reinterpret_cast<int*>(&word_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
    // Takes the word from the thread with the bias, once that thread is out of its call.
    bool TakeBiasAway() {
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

// BT.601 studio range, in integers.
inline void RgbToYuv(uint32_t c, int& y, int& u, int& v) {
    const int r = c >> 24, g = (c >> 16) & 0xFF, b = (c >> 8) & 0xFF;
    y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
    u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
    v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
}

inline uint32_t YuvToRgb(int y, int u, int v) {
    const int c = 298 * (y - 16) + 128, d = u - 128, e = v - 128;
    const int r = std::clamp((c + 409 * e) >> 8, 0, 255);
    const int g = std::clamp((c - 100 * d - 208 * e) >> 8, 0, 255);
    const int b = std::clamp((c + 516 * d) >> 8, 0, 255);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// A pixel of a YUV 4:2:2 frame buffer whose rows are `stride` pixels apart.
inline uint32_t YuvPixel(const uint8_t* xfb, int stride, int x, int y) {
    const uint8_t* p = xfb + (static_cast<size_t>(y) * stride + (x & ~1)) * 2;
    return YuvToRgb((x & 1) ? p[2] : p[0], p[1], p[3]);
}

struct GX {
    static GXLock mutex;  // set up before any code runs
    GXFifoObj fifo = {};
    uint64_t writePos = 0;
    uint64_t readPos = 0;
    bool breakEnabled = false;
    uint64_t breakPos = 0;
    Host::HostDeque<Pending> pending;
    uint16_t drawSyncToken = 0;
    GXDrawSyncCallback drawSyncCallback = nullptr;
    GXHost::State state;
    std::atomic<bool> recording{false};  // read without the lock by the calls that only record
    Host::HostVector<const char*> calls;
    Host::HostVector<GXHost::Primitive> primitives;
    Host::HostVector<GXHost::DisplayCopy> copies;
    Host::HostVector<GXHost::TexCopy> texCopies;
    Host::HostVector<uint16_t> passedTokens;
    bool inBegin = false;
    bool beginHolds = false;  // the thread that called GXBegin holds the lock until its GXEnd
    // The primitive in progress is neither kept nor drawn: its vertices count bytes only.
    bool skipVertices = false;
    GXHost::Primitive current;
    GXHost::Vertex vertex;
    int attrsSeen = 0;
    bool rasterize = false;
    // Nothing reads the state: no picture is asked for and no test has looked (Watch). Never set again once off.
    bool plain = true;
    uint32_t drawFrom = 0;            // TAVIMO_FRAME_PNG_FROM: the display copy from which software drawing starts
    uint32_t displayCopies = 0;       // counted only while waiting for it or for the picture's copy
    uint32_t pictureAt = 0;           // TAVIMO_FRAME_PNG_AT: the display copy whose picture is written; 0 none
    Host::HostVector<uint32_t> laterPictures;  // the copies after it, in order, each drawn from a few before it
    Host::HostVector<uint32_t> framePngAt;     // the copies TAVIMO_FRAME_PNG_AT names (drawn from kPictureLead before)
    bool askedPictures = false;                // TAVIMO_SCREEN_PNG: pictures asked for as the run goes
    bool drawToEnd = false;                    // TAVIMO_FRAME_PNG without _AT: the drawing never stops
    int pictureSnapshot = -1;         // that copy's picture until it is on screen
    Host::HostVector<uint32_t> efb;   // only while drawing in software
    Host::HostVector<uint32_t> zbuf;  // its depth, 24 bits
    uint32_t efbFill = 0x000000FFu;   // what the embedded frame buffer holds while nothing draws into it
    Host::HostVector<Snapshot> snapshots;
    Host::HostVector<int> freeSnapshots;
    Host::HostVector<Written> written;
    LastShown lastShown;

    GX() {
        rasterize = !Host::Setting("FRAME_PNG").empty();
        askedPictures = !Host::Setting("SCREEN_PNG").empty();
        plain = !rasterize && !askedPictures;
        if (rasterize) {
            drawFrom = static_cast<uint32_t>(std::strtoul(Host::Setting("FRAME_PNG_FROM").c_str(), nullptr, 10));
            // The display copies whose pictures are written ("880" or "3650,4395,6470"), taken in rising order;
            // a run checks the setting before power-on (CheckPictureSettings).
            Host::HostVector<uint32_t> copies;
            std::string error;
            if (GXHost::ReadPictureCopies(Host::Setting("FRAME_PNG_AT"), &copies, &error) && !copies.empty()) {
                pictureAt = copies.front();
                laterPictures.assign(copies.begin() + 1, copies.end());
                framePngAt = copies;
            }
            drawToEnd = pictureAt == 0;
            // A picture at a display copy: drawn from a few copies before it unless told otherwise.
            if (pictureAt != 0 && Host::Setting("FRAME_PNG_FROM").empty())
                drawFrom = pictureAt > kPictureLead ? pictureAt - kPictureLead : 1;
            rasterize = drawFrom == 0;
        }
        ResetState();
    }

    // How many copies before a picture's copy its software drawing starts.
    uint32_t LeadOf(uint32_t copy) const {
        return std::binary_search(framePngAt.begin(), framePngAt.end(), copy) ? kPictureLead : kAskedLead;
    }
    // The copy from which the drawing for the picture of `copy` starts, not before the next copy.
    uint32_t DrawFromFor(uint32_t copy) const {
        const uint32_t lead = LeadOf(copy);
        return std::max(copy > lead ? copy - lead : 1, displayCopies + 1);
    }
    // One more picture, at a copy still to come.
    void AddPicture(uint32_t copy) {
        if (copy == pictureAt || std::binary_search(laterPictures.begin(), laterPictures.end(), copy)) return;
        if (pictureAt != 0 && copy > pictureAt) {
            laterPictures.insert(std::upper_bound(laterPictures.begin(), laterPictures.end(), copy), copy);
            return;
        }
        if (pictureAt != 0) laterPictures.insert(laterPictures.begin(), pictureAt);
        pictureAt = copy;
        // Software drawing starts in time for it (it may be on already for a picture further on).
        if (!rasterize) drawFrom = drawFrom != 0 ? std::min(drawFrom, DrawFromFor(copy)) : DrawFromFor(copy);
    }

    // Primitives are put together only for someone: a recording or the software drawing.
    bool KeepsPrimitives() const { return recording || rasterize; }

    // The calling thread has taken the processor: its tally joins the FIFO, and in a plain run its calls go the
    // quick way from now on.
    void TakeTally() {
        if (tTally > 0) writePos += static_cast<uint64_t>(tTally);
        if (plain) {
            if (!tGXEnd.tallied) tGXEnd.tallied = true;
            tTally = 0;
        } else {
            tTally = kLongWay;
        }
    }
    // Something reads the state from now on (a test, a picture): every call keeps it. The calling thread's calls
    // go the long way at once, another thread's from its next call that takes the processor.
    void Watch() {
        plain = false;
        TakeTally();
    }

    int NewSnapshot(int width, int height, int lines) {
        int s;
        if (!freeSnapshots.empty()) {
            s = freeSnapshots.back();
            freeSnapshots.pop_back();
        } else {
            s = static_cast<int>(snapshots.size());
            snapshots.emplace_back();
        }
        Snapshot& snap = snapshots[s];
        snap.width = width;
        snap.height = height;
        snap.lines = lines;
        snap.refs = 1;
        snap.image.resize(static_cast<size_t>(width) * height);
        return s;
    }
    void Unref(int s) {
        if (s >= 0 && --snapshots[s].refs == 0) freeSnapshots.push_back(s);
    }

    // Writes a picture into a frame buffer as YUV 4:2:2, two pixels to four bytes.
    void ConvertInto(const Snapshot& snap, uint8_t* out) const {
        const int stride = snap.Stride();
        for (int line = 0; line < snap.lines; ++line) {
            const int sy =
                std::min(static_cast<int>(static_cast<int64_t>(line) * snap.height / snap.lines), snap.height - 1);
            const uint32_t* row = &snap.image[static_cast<size_t>(sy) * snap.width];
            uint8_t* q = out + static_cast<size_t>(line) * stride * 2;
            for (int x = 0; x < snap.width; x += 2, q += 4) {
                int y0, u0, v0, y1, u1, v1;
                RgbToYuv(row[x], y0, u0, v0);
                RgbToYuv(row[std::min(x + 1, snap.width - 1)], y1, u1, v1);
                q[0] = static_cast<uint8_t>(y0);
                q[1] = static_cast<uint8_t>((u0 + u1) / 2);
                q[2] = static_cast<uint8_t>(y1);
                q[3] = static_cast<uint8_t>((v0 + v1) / 2);
            }
        }
    }

    // The frame buffer on screen last is about to change: keep its bytes first.
    void KeepShownBytes(const void* dest) {
        LastShown& s = lastShown;
        if (s.xfb != dest || s.snapshot >= 0 || s.saved) return;
        const size_t size = static_cast<size_t>((s.width + 15) / 16 * 16) * s.height * 2;
        const uint8_t* from = static_cast<const uint8_t*>(dest);
        s.bytes.assign(from, from + size);
        s.saved = true;
    }

    // Puts the picture of the copy last carried out into a frame buffer in its memory, when one is due.
    void Materialise(const void* dest) {
        for (size_t i = 0; i < written.size(); ++i) {
            if (written[i].dest != dest) continue;
            const int s = written[i].snapshot;
            written.erase(written.begin() + static_cast<std::ptrdiff_t>(i));
            KeepShownBytes(dest);
            ConvertInto(snapshots[s], static_cast<uint8_t*>(const_cast<void*>(dest)));
            Unref(s);
            return;
        }
    }

    void EnsureEfb() {
        if (efb.empty()) efb.assign(static_cast<size_t>(kEfbWidth) * kEfbHeight, efbFill);
        if (zbuf.empty()) zbuf.assign(static_cast<size_t>(kEfbWidth) * kEfbHeight, state.copyClearZ & 0xFFFFFF);
    }

    // The lock a GXBegin kept (its caller's), let go at the end of the primitive, or when a reset forgets one
    // that never ended. Called with the lock held once more.
    void LetGoOfPrimitive() {
        if (!beginHolds) return;
        beginHolds = false;
        mutex.unlock();
    }

    void ResetState() {
        LetGoOfPrimitive();
        inBegin = false;
        std::memset(&state, 0, sizeof(state));
        for (int i = 0; i < 10; ++i) {
            PSMTXIdentity(state.posMtx[i]);
            PSMTXIdentity(state.texMtx[i]);
        }
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) state.projection[r][c] = (r == c) ? 1.0f : 0.0f;
        state.projectionType = GX_ORTHOGRAPHIC;
        state.viewport[2] = kEfbWidth;
        state.viewport[3] = kEfbHeight;
        state.viewport[5] = 1.0f;
        state.scissor[2] = kEfbWidth;
        state.scissor[3] = kEfbHeight;
        state.colourUpdate = GX_TRUE;
        state.matColour = {255, 255, 255, 255};
        state.tevMode = GX_PASSCLR;
        state.tevMap = GX_TEXMAP_NULL;
        state.texGenMtx = GX_IDENTITY;
        state.copyYScale = 1.0f;
        state.copyClearZ = 0xFFFFFF;
        // Every stage passes the rasterised colour of channel 0 until it is set up.
        for (GXHost::TevStage& st : state.combiner.stage) {
            st.coord = GX_TEXCOORD_NULL;
            st.map = GX_TEXMAP_NULL;
            st.channel = GX_COLOR0A0_RAS;
            for (auto& a : st.colorIn) a = GX_CC_ZERO;
            for (auto& a : st.alphaIn) a = GX_CA_ZERO;
            st.colorIn[3] = GX_CC_RASC;
            st.alphaIn[3] = GX_CA_RASA;
            st.colorClamp = st.alphaClamp = GX_TRUE;
        }
        for (int i = 0; i < GX_MAX_TEXCOORD; ++i)
            state.combiner.texGen[i] = GXHost::TexGen{GX_TG_MTX2x4, GXTexGenSrc(GX_TG_TEX0 + i), GX_IDENTITY};
        for (auto& table : state.combiner.swapTable) {
            table[0] = GX_CH_RED, table[1] = GX_CH_GREEN, table[2] = GX_CH_BLUE, table[3] = GX_CH_ALPHA;
        }
        for (GXHost::Channel& c : state.chan) {
            c.mat = {255, 255, 255, 255};
            c.amb = {0, 0, 0, 0};
        }
        state.combiner.numTevStages = 1;
        state.texCopyFormat = GX_TF_RGBA8;
        efbFill = 0x000000FFu;
        Host::HostVector<uint32_t>().swap(zbuf);
        if (rasterize) {
            efb.assign(static_cast<size_t>(kEfbWidth) * kEfbHeight, efbFill);
            EnsureEfb();
        } else {
            Host::HostVector<uint32_t>().swap(efb);
        }
        lastAttr = GX_VA_POS;
        for (const Pending& p : pending) Unref(p.snapshot);
        pending.clear();
        for (const Written& w : written) Unref(w.snapshot);
        written.clear();
    }

    void Call(const char* name) {
        if (recording && calls.size() < GXHost::kMaxRecorded) calls.push_back(name);
    }

    void Write(uint32_t bytes) { writePos += bytes; }

    uint64_t Limit() const { return breakEnabled ? std::min(writePos, breakPos) : writePos; }

    // Runs every queued command the processor may reach.
    void Process() {
        const uint64_t limit = Limit();
        while (!pending.empty() && pending.front().position <= limit) {
            Pending p = std::move(pending.front());
            pending.pop_front();
            readPos = std::max(readPos, p.position);
            if (p.isCopy) {
                ExecuteCopy(p);
            } else {
                drawSyncToken = p.token;
                if (recording && passedTokens.size() < GXHost::kMaxRecorded) passedTokens.push_back(p.token);
                if (drawSyncCallback) drawSyncCallback(p.token);
            }
        }
        readPos = std::max(readPos, limit);
    }

    void ExecuteCopy(const Pending& p) {
        for (auto& c : copies)
            if (c.dest == p.dest && !c.executed) {
                c.executed = true;
                break;
            }
        // Without software drawing nothing was drawn, and nothing will read the frame buffer.
        if (p.snapshot < 0) return;
        KeepShownBytes(p.dest);
        for (Written& w : written) {
            if (w.dest != p.dest) continue;
            Unref(w.snapshot);
            w.snapshot = p.snapshot;
            return;
        }
        written.push_back({p.dest, p.snapshot});
    }

    // ---- software drawing ----
    // The texture coordinates' steps of the primitive being drawn: [coordinate][right, down][s, t].
    float tcStep_[GX_MAX_TEXCOORD][2][2] = {};
    struct ScreenVertex {
        float x, y, z;  // z: depth 0..1
        float c[2][4];
        float tc[GX_MAX_TEXCOORD][2];
        bool valid;
    };

    ScreenVertex ToScreen(const GXHost::Vertex& v) {
        const GXHost::State& st = state;
        ScreenVertex out = {};
        Vec p = {v.pos[0], v.pos[1], v.pos[2]};
        Vec e;
        PSMTXMultVec(st.posMtx[std::min<uint32_t>(st.currentMtx / 3, 9)], &p, &e);
        const Mtx44& P = st.projection;
        float cx = P[0][0] * e.x + P[0][1] * e.y + P[0][2] * e.z + P[0][3];
        float cy = P[1][0] * e.x + P[1][1] * e.y + P[1][2] * e.z + P[1][3];
        float cz = P[2][0] * e.x + P[2][1] * e.y + P[2][2] * e.z + P[2][3];
        float cw = P[3][0] * e.x + P[3][1] * e.y + P[3][2] * e.z + P[3][3];
        if (cw <= 0.0f) return out;
        cx /= cw;
        cy /= cw;
        cz /= cw;
        out.x = st.viewport[0] + (cx + 1.0f) * 0.5f * st.viewport[2];
        out.y = st.viewport[1] + (1.0f - cy) * 0.5f * st.viewport[3];
        // The projections put the near plane at -1 and the far one at 0.
        out.z = std::clamp(st.viewport[4] + (1.0f + cz) * (st.viewport[5] - st.viewport[4]), 0.0f, 1.0f);
        for (int ch = 0; ch < 2; ++ch) {
            const GXHost::Channel& chan = st.chan[ch];
            const uint8_t* vc = ch == 0 ? v.colour : v.colour1;
            const bool hasVc = ch == 0 ? v.hasColour : v.hasColour1;
            const uint8_t reg[4] = {chan.mat.r, chan.mat.g, chan.mat.b, chan.mat.a};
            const uint8_t* from = (chan.matSrc == GX_SRC_VTX && hasVc) ? vc : reg;
            for (int i = 0; i < 4; ++i) out.c[ch][i] = from[i];
        }
        for (int i = 0; i < st.combiner.numTexGens && i < GX_MAX_TEXCOORD; ++i) {
            const GXHost::TexGen& g = st.combiner.texGen[i];
            float in[3] = {0.0f, 0.0f, 0.0f};
            if (g.src == GX_TG_POS) {
                in[0] = v.pos[0], in[1] = v.pos[1], in[2] = v.pos[2];
            } else {
                const int k = g.src >= GX_TG_TEX0 ? int(g.src) - int(GX_TG_TEX0) : 0;
                in[0] = v.texAll[k & 7][0], in[1] = v.texAll[k & 7][1];
            }
            float s = in[0], t = in[1];
            if (g.mtx != GX_IDENTITY && g.mtx >= GX_TEXMTX0 && (g.mtx - GX_TEXMTX0) / 3 < 10) {
                const Mtx& m = st.texMtx[(g.mtx - GX_TEXMTX0) / 3];
                s = m[0][0] * in[0] + m[0][1] * in[1] + m[0][2] * in[2] + m[0][3];
                t = m[1][0] * in[0] + m[1][1] * in[1] + m[1][2] * in[2] + m[1][3];
            }
            out.tc[i][0] = s;
            out.tc[i][1] = t;
        }
        out.valid = true;
        return out;
    }

    static int Factor(GXBlendFactor f, bool isSource, const int src[4], const int dst[4], int ch) {
        switch (f) {
            case GX_BL_ZERO:
                return 0;
            case GX_BL_ONE:
                return 255;
            case GX_BL_SRCCLR:  // the destination colour as a source factor, the source colour as a destination one
                return isSource ? dst[ch] : src[ch];
            case GX_BL_INVSRCCLR:
                return 255 - (isSource ? dst[ch] : src[ch]);
            case GX_BL_SRCALPHA:
                return src[3];
            case GX_BL_INVSRCALPHA:
                return 255 - src[3];
            case GX_BL_DSTALPHA:
                return dst[3];
            case GX_BL_INVDSTALPHA:
                return 255 - dst[3];
        }
        return 255;
    }

    static bool DepthPasses(GXCompare f, uint32_t in, uint32_t have) {
        switch (f) {
            case GX_NEVER:
                return false;
            case GX_LESS:
                return in < have;
            case GX_EQUAL:
                return in == have;
            case GX_LEQUAL:
                return in <= have;
            case GX_GREATER:
                return in > have;
            case GX_NEQUAL:
                return in != have;
            case GX_GEQUAL:
                return in >= have;
            default:
                return true;
        }
    }

    // The texel a coordinate in texels falls on. The processor takes coordinates in fixed point: one that the
    // interpolation leaves a hair below a texel's edge (16.99999 for 17) lands on that texel.
    static int TexelIndex(float texels) { return static_cast<int>(std::floor(texels + 1.0f / 512.0f)); }

    // The texel offset an indirect stage gives a combiner stage: its texture's 8-bit components (S from
    // alpha, T from blue, U from green), biased by -128 where asked, through one of the three offset matrices
    // scaled by two to its exponent. Only what the game sets is drawn: 8-bit offsets, the static matrices, no
    // coordinate wrap and no adding of the previous stage's offset.
    void IndirectOffset(const GXHost::TevStage& ts, const float tc[GX_MAX_TEXCOORD][2], float offset[2]) const {
        const GXHost::State& st = state;
        const GXHost::Combiner& cb = st.combiner;
        if (ts.indStage >= cb.numIndStages || ts.indStage >= GX_MAX_INDTEXSTAGE || ts.indFormat != GX_ITF_8) return;
        if (ts.indMtx < GX_ITM_0 || ts.indMtx > GX_ITM_2) return;
        const GXHost::IndStage& ind = cb.ind[ts.indStage];
        if (ind.map >= GX_MAX_TEXMAP || !st.texMapLoaded[ind.map]) return;
        const GXTexObj& t = st.texMap[ind.map];
        const int coord = ind.coord < GX_MAX_TEXCOORD ? ind.coord : 0;
        const float s = tc[coord][0] * t.width / static_cast<float>(1 << ind.scaleS);
        const float u = tc[coord][1] * t.height / static_cast<float>(1 << ind.scaleT);
        const uint32_t c = GXHost::SampleTexel(t, TexelIndex(s), TexelIndex(u));
        float v[3] = {static_cast<float>(c & 0xFF), static_cast<float>((c >> 8) & 0xFF),
                      static_cast<float>((c >> 16) & 0xFF)};
        if (ts.indBias == GX_ITB_S || ts.indBias == GX_ITB_ST) v[0] -= 128.0f;
        if (ts.indBias == GX_ITB_T || ts.indBias == GX_ITB_ST) v[1] -= 128.0f;
        const GXHost::IndMtx& m = cb.indMtx[ts.indMtx - GX_ITM_0];
        const float scale = std::ldexp(1.0f, m.scaleExp);
        for (int r = 0; r < 2; ++r)
            offset[r] = scale * (m.offset[r][0] * v[0] + m.offset[r][1] * v[1] + m.offset[r][2] * v[2]);
    }

    // One pixel: the combiner over the interpolated inputs, the depth test, the blender and the updates.
    void Shade(int x, int y, const float colour[2][4], const float tc[GX_MAX_TEXCOORD][2], uint32_t depth) {
        const GXHost::State& st = state;
        if (x < 0 || y < 0 || x >= kEfbWidth || y >= kEfbHeight) return;
        const int sx = static_cast<int>(st.scissor[0]), sy = static_cast<int>(st.scissor[1]);
        if (x < sx || y < sy || x >= sx + static_cast<int>(st.scissor[2]) || y >= sy + static_cast<int>(st.scissor[3]))
            return;
        const size_t at = static_cast<size_t>(y) * kEfbWidth + x;
        if (st.zCompare && !DepthPasses(st.zFunc, depth, zbuf[at])) return;
        const GXHost::Combiner& cb = st.combiner;
        const int stages = std::min<int>(cb.numTevStages, GX_MAX_TEVSTAGE);
        GXColor tex[GX_MAX_TEVSTAGE], ras[GX_MAX_TEVSTAGE];
        for (int s = 0; s < stages; ++s) {
            const GXHost::TevStage& ts = cb.stage[s];
            tex[s] = GXColor{255, 255, 255, 255};
            if (ts.map < GX_MAX_TEXMAP && st.texMapLoaded[ts.map]) {
                const GXTexObj& t = st.texMap[ts.map];
                const int coord = ts.coord < GX_MAX_TEXCOORD ? ts.coord : 0;
                float scaleS = t.width, scaleT = t.height;
                if (st.texScaleManual[coord]) scaleS = st.texScale[coord][0], scaleT = st.texScale[coord][1];
                float offset[2] = {0.0f, 0.0f};
                if (ts.indirect) IndirectOffset(ts, tc, offset);
                const GXHost::TexSamplePoint sp = {tc[coord][0] * scaleS + offset[0], tc[coord][1] * scaleT + offset[1],
                                                   tcStep_[coord][0][0] * scaleS, tcStep_[coord][0][1] * scaleT,
                                                   tcStep_[coord][1][0] * scaleS, tcStep_[coord][1][1] * scaleT};
                const uint32_t c = GXHost::SampleFiltered(t, sp);
                tex[s] = GXColor{uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
            }
            ras[s] = GXColor{0, 0, 0, 0};
            if (ts.channel == GX_COLOR0A0_RAS || ts.channel == GX_COLOR1A1_RAS) {
                const float* c = colour[ts.channel == GX_COLOR1A1_RAS ? 1 : 0];
                auto u8 = [](float v) { return uint8_t(std::clamp(static_cast<int>(v + 0.5f), 0, 255)); };
                ras[s] = GXColor{u8(c[0]), u8(c[1]), u8(c[2]), u8(c[3])};
            }
        }
        const GXColor out = stages > 0 ? GXHost::CombinePixel(cb, tex, ras) : GXColor{0, 0, 0, 0};
        if (st.zCompare && st.zUpdate) zbuf[at] = depth;
        uint32_t& px = efb[at];
        const int src[4] = {out.r, out.g, out.b, out.a};
        const int dst[4] = {int(px >> 24), int((px >> 16) & 0xFF), int((px >> 8) & 0xFF), int(px & 0xFF)};
        int res[4];
        for (int i = 0; i < 4; ++i) {
            switch (st.blend) {
                case GX_BM_BLEND: {
                    const int fs = Factor(st.blendSrc, true, src, dst, i), fd = Factor(st.blendDst, false, src, dst, i);
                    res[i] = std::min(255, (src[i] * fs + dst[i] * fd + 127) / 255);
                    break;
                }
                case GX_BM_SUBTRACT:
                    res[i] = std::max(0, dst[i] - src[i]);
                    break;
                default:
                    res[i] = src[i];
                    break;
            }
        }
        if (st.dstAlphaEnable) res[3] = st.dstAlpha;
        if (!st.alphaUpdate) res[3] = dst[3];
        if (!st.colourUpdate) res[0] = dst[0], res[1] = dst[1], res[2] = dst[2];
        px = (uint32_t(res[0]) << 24) | (uint32_t(res[1]) << 16) | (uint32_t(res[2]) << 8) | uint32_t(res[3]);
    }

    uint32_t DepthBits(float z) const { return static_cast<uint32_t>(z * 16777215.0f + 0.5f); }

    void Triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
        if (!a.valid || !b.valid || !c.valid) return;
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (area == 0.0f) return;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(kEfbWidth - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(kEfbHeight - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        const int texGens = std::min<int>(state.combiner.numTexGens, GX_MAX_TEXCOORD);
        // A pixel centre on an edge belongs to the triangle whose inside lies to its right (or below it, for a
        // level edge): two triangles sharing an edge never both draw it.
        const ScreenVertex* pts[3] = {&a, &b, &c};
        bool owns[3];
        for (int i = 0; i < 3; ++i) {
            const ScreenVertex& j = *pts[(i + 1) % 3];
            const ScreenVertex& k = *pts[(i + 2) % 3];
            float nx = -(k.y - j.y), ny = k.x - j.x;
            if (nx * (pts[i]->x - j.x) + ny * (pts[i]->y - j.y) < 0.0f) nx = -nx, ny = -ny;
            owns[i] = nx > 0.0f || (nx == 0.0f && ny > 0.0f);
        }
        // A flat primitive keeps its depth exactly, so equal depths compare equal.
        const bool flat = a.z == b.z && b.z == c.z;
        const uint32_t flatDepth = DepthBits(a.z);
        // How far the texture coordinates move one pixel right and one down (they are interpolated linearly
        // over the screen, so the steps hold over the whole triangle): the texture unit's level of detail.
        for (int i = 0; i < texGens; ++i)
            for (int k = 0; k < 2; ++k) {
                const float e1 = b.tc[i][k] - a.tc[i][k], e2 = c.tc[i][k] - a.tc[i][k];
                tcStep_[i][0][k] = (e1 * (c.y - a.y) - e2 * (b.y - a.y)) / area;
                tcStep_[i][1][k] = (e2 * (b.x - a.x) - e1 * (c.x - a.x)) / area;
            }
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                float w2 = 1.0f - w0 - w1;
                const float eps = 1e-5f;
                if (w0 < -eps || w1 < -eps || w2 < -eps) continue;
                if ((w0 <= eps && !owns[0]) || (w1 <= eps && !owns[1]) || (w2 <= eps && !owns[2])) continue;
                float col[2][4];
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 4; ++i) col[ch][i] = w0 * a.c[ch][i] + w1 * b.c[ch][i] + w2 * c.c[ch][i];
                const uint32_t depth = flat ? flatDepth : DepthBits(w0 * a.z + w1 * b.z + w2 * c.z);
                // Texture coordinates are taken at the pixel's top-left corner, as the processor does.
                const float qx = static_cast<float>(x), qy = static_cast<float>(y);
                w0 = ((b.x - qx) * (c.y - qy) - (b.y - qy) * (c.x - qx)) / area;
                w1 = ((c.x - qx) * (a.y - qy) - (c.y - qy) * (a.x - qx)) / area;
                w2 = 1.0f - w0 - w1;
                float tc[GX_MAX_TEXCOORD][2] = {};
                for (int i = 0; i < texGens; ++i)
                    for (int k = 0; k < 2; ++k) tc[i][k] = w0 * a.tc[i][k] + w1 * b.tc[i][k] + w2 * c.tc[i][k];
                Shade(x, y, col, tc, depth);
            }
        }
    }

    // Lines cover the pixels whose centres lie between the ends along the longer axis.
    void Line(const ScreenVertex& a, const ScreenVertex& b) {
        if (!a.valid || !b.valid) return;
        std::memset(tcStep_, 0, sizeof(tcStep_));
        const float dx = b.x - a.x, dy = b.y - a.y;
        const bool xMajor = std::fabs(dx) >= std::fabs(dy);
        const float from = xMajor ? std::min(a.x, b.x) : std::min(a.y, b.y);
        const float to = xMajor ? std::max(a.x, b.x) : std::max(a.y, b.y);
        const uint32_t depth = DepthBits(a.z);
        for (int i = static_cast<int>(std::ceil(from - 0.5f)); i + 0.5f < to; ++i) {
            const float c = i + 0.5f;
            if (xMajor) {
                const float y = dx != 0.0f ? a.y + dy * (c - a.x) / dx : a.y;
                Shade(i, static_cast<int>(std::floor(y)), a.c, a.tc, depth);
            } else {
                const float x = dy != 0.0f ? a.x + dx * (c - a.y) / dy : a.x;
                Shade(static_cast<int>(std::floor(x)), i, a.c, a.tc, depth);
            }
        }
    }

    void Draw(const GXHost::Primitive& prim) {
        std::vector<ScreenVertex> v;
        v.reserve(prim.vertices.size());
        for (const auto& vert : prim.vertices) v.push_back(ToScreen(vert));
        const size_t n = v.size();
        switch (prim.type) {
            case GX_POINTS:
                std::memset(tcStep_, 0, sizeof(tcStep_));
                for (const auto& p : v)
                    if (p.valid)
                        Shade(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)), p.c, p.tc,
                              DepthBits(p.z));
                break;
            case GX_LINES:
                for (size_t i = 0; i + 1 < n; i += 2) Line(v[i], v[i + 1]);
                break;
            case GX_LINESTRIP:
                for (size_t i = 0; i + 1 < n; ++i) Line(v[i], v[i + 1]);
                break;
            case GX_TRIANGLES:
                for (size_t i = 0; i + 2 < n; i += 3) Triangle(v[i], v[i + 1], v[i + 2]);
                break;
            case GX_TRIANGLESTRIP:
                for (size_t i = 0; i + 2 < n; ++i) Triangle(v[i], v[i + 1], v[i + 2]);
                break;
            case GX_TRIANGLEFAN:
                for (size_t i = 1; i + 1 < n; ++i) Triangle(v[0], v[i], v[i + 1]);
                break;
            case GX_QUADS:
                for (size_t i = 0; i + 3 < n; i += 4) {
                    Triangle(v[i], v[i + 1], v[i + 2]);
                    Triangle(v[i], v[i + 2], v[i + 3]);
                }
                break;
        }
    }

    void VertexDone() {
        if (KeepsPrimitives()) {
            current.vertices.push_back(vertex);
            vertex = GXHost::Vertex();
            return;
        }
        StartUnkeptVertex();
    }
    // Nobody keeps the vertex: only what tells its attributes apart starts again.
    void StartUnkeptVertex() {
        vertex.texCount = 0;
        vertex.hasColour = vertex.hasColour1 = vertex.hasTex = false;
    }

    // The attribute that completes a vertex, kept up to date with the vertex description.
    GXAttr lastAttr = GX_VA_POS;
    // The attributes that can end a vertex come in the order of their numbers: position, colour 0 and 1,
    // texture coordinates 0 to 7.
    void DescribeAttr(GXAttr attr, GXAttrType type) {
        state.vtxDesc[attr] = type;
        if (attr < GX_VA_CLR0 || attr > GX_VA_TEX7) return;
        if (type != GX_NONE) {
            lastAttr = std::max(lastAttr, attr);
        } else if (attr == lastAttr) {
            UpdateLastAttr();
        }
    }
    void UpdateLastAttr() {
        lastAttr = GX_VA_POS;
        if (state.vtxDesc[GX_VA_CLR0] != GX_NONE) lastAttr = GX_VA_CLR0;
        if (state.vtxDesc[GX_VA_CLR1] != GX_NONE) lastAttr = GX_VA_CLR1;
        for (int a = GX_VA_TEX0; a <= GX_VA_TEX7; ++a)
            if (state.vtxDesc[a] != GX_NONE) lastAttr = GXAttr(a);
    }
    float posScale = 1.0f;  // of the current primitive's format
};

GXLock GX::mutex;

// The processor lives in static storage, not on the heap, whose blocks may belong to the game's memory. It is
// never destroyed: interrupt-time callers may outlive static destruction.
alignas(GX) unsigned char gStorage[sizeof(GX)];

__attribute__((noinline)) GX* MakeG() { return new (gStorage) GX(); }

// The processor once made: every way to the lock goes through G() first, so a holder finds it here.
__attribute__((always_inline)) inline GX& Made() { return *std::launder(reinterpret_cast<GX*>(gStorage)); }

// Every call goes through here: kept to a test of the guard and a load.
__attribute__((always_inline)) inline GX& G() {
    static GX* const gx = MakeG();
    return *gx;
}

GXThreadEnd::~GXThreadEnd() {
    if (tallied && tTally > 0) {
        GX::mutex.lock();
        Made().TakeTally();
        GX::mutex.unlock();
    }
    tTally = kLongWay;
    if (armed) GX::mutex.Forget();
}

const uint8_t kDefaultPattern[12][2] = {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6},
                                        {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}};

GXRenderModeObj MakeMode(VITVMode tv, uint16_t efbHeight, uint16_t xfbHeight, uint16_t viY, uint16_t viHeight,
                         VIXFBMode xfbMode, uint8_t fieldRendering, bool progressive) {
    GXRenderModeObj m = {};
    m.viTVmode = tv;
    m.fbWidth = 640;
    m.efbHeight = efbHeight;
    m.xfbHeight = xfbHeight;
    m.viXOrigin = 40;
    m.viYOrigin = viY;
    m.viWidth = 640;
    m.viHeight = viHeight;
    m.xFBmode = xfbMode;
    m.field_rendering = fieldRendering;
    m.aa = 0;
    std::memcpy(m.sample_pattern, kDefaultPattern, sizeof(kDefaultPattern));
    const uint8_t deflicker[7] = {8, 8, 10, 12, 10, 8, 8};
    const uint8_t sharp[7] = {0, 0, 21, 22, 21, 0, 0};
    std::memcpy(m.vfilter, progressive ? sharp : deflicker, 7);
    return m;
}

}  // namespace

GXRenderModeObj GXNtsc480IntDf = MakeMode(VI_TVMODE_NTSC_INT, 480, 480, 0, 480, VI_XFBMODE_DF, 0, false);
GXRenderModeObj GXNtsc480Prog = MakeMode(VI_TVMODE_NTSC_PROG, 480, 480, 0, 480, VI_XFBMODE_SF, 0, true);
GXRenderModeObj GXPal528IntDf = MakeMode(VI_TVMODE_PAL_INT, 528, 528, 23, 528, VI_XFBMODE_DF, 0, false);
GXRenderModeObj GXEurgb60Hz480IntDf = MakeMode(VI_TVMODE_EURGB60_INT, 480, 480, 0, 480, VI_XFBMODE_DF, 0, false);
GXRenderModeObj GXEurgb60Hz480Prog = MakeMode(VI_TVMODE_EURGB60_PROG, 480, 480, 0, 480, VI_XFBMODE_SF, 0, true);

#define GX_LOCK             \
    GXHold lock(G().mutex); \
    Made().TakeTally()
#define GX_CALL(name)     \
    GX& g = G();          \
    GXHold lock(g.mutex); \
    g.TakeTally();        \
    g.Call(name);         \
    g.Write(kCommandBytes)
// A call that only sets state: in a plain run its bytes are tallied and nothing else is done; else it goes the
// long way, a lambda whose captures are put together on that way only.
#define GX_QUICK(bytes) \
    if (__builtin_expect(Tallied(bytes), 1)) return
template <typename Body>
__attribute__((noinline)) void LongWay(Body body) {
    body();
}

// A vertex is complete after its last described attribute: the last texture coordinate when there is one,
// else the colour when there is one, else the position.
static inline void Attr(GX& g, GXAttr attr, uint32_t bytes) {
    g.Write(bytes);
    if (attr == g.lastAttr) g.VertexDone();
}

// Runs an attribute call of `bytes` bytes. They come between GXBegin and GXEnd, whose thread holds the lock:
// then nothing is taken, and while nobody keeps or draws the primitive only the bytes count. A call from
// anywhere else takes the lock as any call does.
template <typename Body>
__attribute__((noinline)) void VertexCallLocking(Body body) {
    GX& g = G();
    GXHold lock(g.mutex);
    g.TakeTally();
    body(g);
}
// The common case, tried before anything else: a vertex of a plain run, or of a primitive nobody keeps or draws.
__attribute__((always_inline)) inline bool SkippedVertex(uint32_t bytes) {
    if (__builtin_expect(Tallied(bytes), 1)) return true;
    if (__builtin_expect(!GXLock::HeldHere(), 0)) return false;
    GX& g = Made();
    if (__builtin_expect(!g.skipVertices, 0)) return false;
    g.Write(bytes);
    return true;
}
template <typename Body>
__attribute__((always_inline)) inline void VertexCall(Body body) {
    if (__builtin_expect(GXLock::HeldHere(), 1)) {
        body(Made());
        return;
    }
    VertexCallLocking(body);
}

// Runs a state call. A plain run tallies its bytes (the common case). Else the thread with the bias enters the
// lock and leaves it around the body and the command's bytes; nothing is recorded then (see SetBiasAllowed).
// Anything else (another thread, a call inside a hold, a recording, the first calls of all) goes the long way.
template <typename Body>
__attribute__((noinline)) void StateCallLocking(const char* name, Body body) {
    GX_CALL(name);
    body(g);
}
template <typename Body>
__attribute__((noinline)) void StateCallKept(const char* name, Body body) {
    if (__builtin_expect(GX::mutex.EnterBiased(), 1)) {
        GX& g = Made();
        g.Write(kCommandBytes);
        body(g);
        GX::mutex.LeaveBiased();
        return;
    }
    StateCallLocking(name, body);
}
// (A macro: the body's captures are put together on the long way only.)
#define StateCall(name, ...)                                     \
    do {                                                         \
        if (__builtin_expect(Tallied(kCommandBytes), 1)) return; \
        StateCallKept(name, __VA_ARGS__);                        \
    } while (0)

// A call that only records (it changes nothing of the processor's or only the caller's object): the lock
// is taken only while a recording keeps calls, so other threads (loaders, the mixer) never wait for it.
__attribute__((noinline)) void RecordObjectCall(const char* name) {
    GX_LOCK;
    G().Call(name);
}
inline void ObjectCall(const char* name) {
    if (G().recording.load(std::memory_order_relaxed)) RecordObjectCall(name);
}

extern "C" {

GXFifoObj* GXInit(void* base, uint32_t size) {
    GX_LOCK;
    GX& g = G();
    g.fifo.base = static_cast<uint8_t*>(base);
    g.fifo.size = size;
    g.fifo.hiWatermark = size > 16384 ? size - 16384 : size / 2;
    g.writePos = g.readPos = 0;
    g.breakEnabled = false;
    g.ResetState();
    g.Call("GXInit");
    return &g.fifo;
}

GXFifoObj* GXGetCPUFifo(void) { return &G().fifo; }

void GXGetFifoPtrs(GXFifoObj* fifo, void** readPtr, void** writePtr) {
    GX_LOCK;
    GX& g = G();
    const uint32_t size = fifo && fifo->size ? fifo->size : 1;
    uint8_t* base = fifo ? fifo->base : nullptr;
    if (readPtr) *readPtr = base + g.readPos % size;
    if (writePtr) *writePtr = base + g.writePos % size;
}

void GXFlush(void) {
    GX_LOCK;
    G().Call("GXFlush");
    G().Process();
}

void GXEnableBreakPt(void* breakPt) {
    GX_LOCK;
    GX& g = G();
    g.Call("GXEnableBreakPt");
    // The pointer names an offset in the ring: the latest written position with that offset.
    const uint32_t size = g.fifo.size ? g.fifo.size : 1;
    const uint64_t offset = static_cast<uint64_t>(static_cast<uint8_t*>(breakPt) - g.fifo.base) % size;
    uint64_t pos = g.writePos - ((g.writePos % size + size - offset) % size);
    g.breakEnabled = true;
    g.breakPos = pos;
    g.Process();
}

void GXDisableBreakPt(void) {
    GX_LOCK;
    G().Call("GXDisableBreakPt");
    G().breakEnabled = false;
    G().Process();
}

void GXGetGPStatus(GXBool* overhi, GXBool* underlow, GXBool* readIdle, GXBool* cmdIdle, GXBool* brkpt) {
    GX_LOCK;
    GX& g = G();
    const uint64_t queued = g.writePos - g.readPos;
    if (overhi) *overhi = queued > g.fifo.hiWatermark;
    if (underlow) *underlow = queued < 0x4000;
    if (readIdle) *readIdle = queued == 0;
    if (cmdIdle) *cmdIdle = queued == 0;
    if (brkpt) *brkpt = g.breakEnabled && g.readPos >= g.breakPos && g.writePos > g.breakPos;
}

void GXSetDrawSync(uint16_t token) {
    GX_CALL("GXSetDrawSync");
    Pending p = {};
    p.position = G().writePos;
    p.isCopy = false;
    p.token = token;
    G().pending.push_back(std::move(p));
}

uint16_t GXReadDrawSync(void) {
    GX_LOCK;
    return G().drawSyncToken;
}

GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback callback) {
    GX_LOCK;
    GXDrawSyncCallback old = G().drawSyncCallback;
    G().drawSyncCallback = callback;
    return old;
}

void GXSetDrawDone(void) {
    GX_QUICK(kCommandBytes);
    LongWay([] { GX_CALL("GXSetDrawDone"); });
}
void GXWaitDrawDone(void) { GX_LOCK; }
void GXDrawDone(void) {
    GX_QUICK(kCommandBytes);
    LongWay([] { GX_CALL("GXDrawDone"); });
}

float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight) {
    if (efbHeight == 0) return 1.0f;
    return static_cast<float>(xfbHeight) / static_cast<float>(efbHeight);
}

uint16_t GXGetNumXfbLines(uint16_t efbHeight, float yScale) {
    return static_cast<uint16_t>(std::floor(efbHeight * yScale + 0.5f));
}

void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    GX_CALL("GXSetDispCopySrc");
    uint16_t* s = G().state.copySrc;
    s[0] = left;
    s[1] = top;
    s[2] = width;
    s[3] = height;
}

void GXSetDispCopyDst(uint16_t width, uint16_t height) {
    GX_CALL("GXSetDispCopyDst");
    G().state.copyDst[0] = width;
    G().state.copyDst[1] = height;
}

uint32_t GXSetDispCopyYScale(float yScale) {
    GX_CALL("GXSetDispCopyYScale");
    G().state.copyYScale = yScale;
    return GXGetNumXfbLines(G().state.copySrc[3], yScale);
}

void GXSetCopyClear(GXColor clearColour, uint32_t clearZ) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetCopyClear");
        G().state.copyClear = clearColour;
        G().state.copyClearZ = clearZ;
    });
}

void GXCopyDisp(void* dest, GXBool clear) {
    GX_CALL("GXCopyDisp");
    const bool picturePending = g.pictureAt != 0 && g.displayCopies < g.pictureAt;
    if ((g.drawFrom != 0 && !g.rasterize) || picturePending || g.askedPictures) ++g.displayCopies;
    if (g.drawFrom != 0 && !g.rasterize && g.displayCopies >= g.drawFrom &&
        (g.pictureAt == 0 || g.displayCopies < g.pictureAt)) {
        g.rasterize = true;  // from the next frame on
        g.EnsureEfb();
    }
    if (g.recording && g.copies.size() < GXHost::kMaxRecorded) g.copies.push_back({dest, clear != 0, false});
    Pending p = {};
    p.isCopy = true;
    p.dest = dest;
    p.snapshot = -1;
    if (g.rasterize) {
        // The picture as it is now; it reaches the frame buffer when the processor gets to the copy.
        const int left = g.state.copySrc[0], top = g.state.copySrc[1];
        int width = std::min<int>(g.state.copySrc[2], kEfbWidth - left);
        const int height = std::min<int>(g.state.copySrc[3], kEfbHeight - top);
        const int lines = g.state.copyDst[1] ? g.state.copyDst[1] : GXGetNumXfbLines(height, g.state.copyYScale);
        width = std::min<int>(width, g.state.copyDst[0] ? g.state.copyDst[0] : width);
        if (width > 0 && height > 0 && lines > 0) {
            g.EnsureEfb();
            p.snapshot = g.NewSnapshot(width, height, lines);
            Snapshot& snap = g.snapshots[p.snapshot];
            for (int y = 0; y < height; ++y)
                std::memcpy(&snap.image[static_cast<size_t>(y) * width],
                            &g.efb[static_cast<size_t>(top + y) * kEfbWidth + left], sizeof(uint32_t) * width);
        }
        if (picturePending && g.displayCopies == g.pictureAt) {
            // The picture's copy: kept until it is on screen; the software drawing ends with it.
            g.pictureSnapshot = p.snapshot;
            if (p.snapshot >= 0) ++g.snapshots[p.snapshot].refs;
            if (!g.drawToEnd) {
                g.rasterize = false;
                Host::HostVector<uint32_t>().swap(g.efb);
                Host::HostVector<uint32_t>().swap(g.zbuf);
            }
        }
    }
    if (clear) {
        const GXColor c = g.state.copyClear;
        g.efbFill = (uint32_t(c.r) << 24) | (uint32_t(c.g) << 16) | (uint32_t(c.b) << 8) | c.a;
        if (!g.efb.empty()) std::fill(g.efb.begin(), g.efb.end(), g.efbFill);
        if (!g.zbuf.empty()) std::fill(g.zbuf.begin(), g.zbuf.end(), g.state.copyClearZ & 0xFFFFFF);
    }
    p.position = g.writePos;
    g.pending.push_back(p);
}

void GXSetPixelFmt(GXPixelFmt pixelFmt, GXZFmt16) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetPixelFmt");
        G().state.pixelFmt = pixelFmt;
    });
}
void GXSetAlphaUpdate(GXBool update) {
    StateCall("GXSetAlphaUpdate", [=](GX& g) { g.state.alphaUpdate = update; });
}
void GXSetColorUpdate(GXBool update) {
    StateCall("GXSetColorUpdate", [=](GX& g) { g.state.colourUpdate = update; });
}
void GXSetZMode(GXBool compareEnable, GXCompare func, GXBool updateEnable) {
    StateCall("GXSetZMode", [=](GX& g) {
        g.state.zCompare = compareEnable;
        g.state.zFunc = func;
        g.state.zUpdate = updateEnable;
    });
}

void GXSetProjection(const Mtx44 m, GXProjectionType type) {
    GX_CALL("GXSetProjection");
    std::memcpy(G().state.projection, m, sizeof(Mtx44));
    G().state.projectionType = type;
}
void GXLoadPosMtxImm(const Mtx m, uint32_t id) {
    StateCall("GXLoadPosMtxImm", [=](GX& g) {
        if (id / 3 < 10) PSMTXCopy(m, g.state.posMtx[id / 3]);
    });
}
void GXLoadTexMtxImm(const Mtx m, uint32_t id, GXTexMtxType) {
    StateCall("GXLoadTexMtxImm", [=](GX& g) {
        if (id >= GX_TEXMTX0 && (id - GX_TEXMTX0) / 3 < 10) PSMTXCopy(m, g.state.texMtx[(id - GX_TEXMTX0) / 3]);
    });
}
void GXSetCurrentMtx(uint32_t id) {
    StateCall("GXSetCurrentMtx", [=](GX& g) { g.state.currentMtx = id; });
}
void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetViewport");
        float* v = G().state.viewport;
        v[0] = left;
        v[1] = top;
        v[2] = width;
        v[3] = height;
        v[4] = nearZ;
        v[5] = farZ;
        G().state.viewportJitter = false;
    });
}
void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetScissor");
        uint32_t* s = G().state.scissor;
        s[0] = left;
        s[1] = top;
        s[2] = width;
        s[3] = height;
    });
}
void GXSetZScaleOffset(float scale, float offset) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetZScaleOffset");
        G().state.zScale = scale;
        G().state.zOffset = offset;
    });
}
void GXSetAlphaCompare(GXCompare comp0, uint8_t, GXAlphaOp, GXCompare, uint8_t) {
    StateCall("GXSetAlphaCompare", [=](GX& g) { g.state.alphaComp0 = comp0; });
}
void GXSetBlendMode(GXBlendMode type, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op) {
    StateCall("GXSetBlendMode", [=](GX& g) {
        g.state.blend = type;
        g.state.blendSrc = src;
        g.state.blendDst = dst;
        g.state.logicOp = op;
    });
}
void GXSetCullMode(GXCullMode mode) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetCullMode");
        G().state.cull = mode;
    });
}
void GXSetClipMode(GXClipMode mode) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetClipMode");
        G().state.clip = mode;
    });
}
void GXSetPointSize(uint8_t pointSize, uint32_t) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetPointSize");
        G().state.pointSize = pointSize;
    });
}
void GXSetLineWidth(uint8_t, uint32_t) {
    GX_QUICK(kCommandBytes);
    LongWay([] { GX_CALL("GXSetLineWidth"); });
}
void GXSetNumChans(uint8_t count) {
    StateCall("GXSetNumChans", [=](GX& g) {
        g.state.numChans = count;
        g.state.combiner.numChans = count;
    });
}
// Channel ids 0/2/4 address colour channel 0 (colour, alpha, both), 1/3/5 channel 1.
static int ChannelIndex(GXChannelID chan) { return chan & 1; }

void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc, uint32_t, GXDiffuseFn,
                   GXAttnFn) {
    StateCall("GXSetChanCtrl", [=](GX& g) {
        GXHost::Channel& c = g.state.chan[ChannelIndex(chan)];
        c.lighting = enable;
        c.ambSrc = ambSrc;
        c.matSrc = matSrc;
        if (ChannelIndex(chan) == 0) {
            g.state.chanLighting = enable;
            g.state.chanAmbSrc = ambSrc;
            g.state.chanMatSrc = matSrc;
        }
    });
}
void GXSetChanMatColor(GXChannelID chan, GXColor colour) {
    StateCall("GXSetChanMatColor", [=](GX& g) {
        g.state.chan[ChannelIndex(chan)].mat = colour;
        if (ChannelIndex(chan) == 0) g.state.matColour = colour;
    });
}
void GXSetChanAmbColor(GXChannelID chan, GXColor colour) {
    StateCall("GXSetChanAmbColor", [=](GX& g) {
        g.state.chan[ChannelIndex(chan)].amb = colour;
        if (ChannelIndex(chan) == 0) g.state.ambColour = colour;
    });
}
void GXSetNumTexGens(uint8_t count) {
    StateCall("GXSetNumTexGens", [=](GX& g) {
        g.state.numTexGens = count;
        g.state.combiner.numTexGens = count;
    });
}
void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t mtx, GXBool, uint32_t) {
    StateCall("GXSetTexCoordGen2", [=](GX& g) {
        // The software drawing follows texture coordinate 0.
        if (dst == GX_TEXCOORD0) g.state.texGenMtx = mtx;
        if (dst < GX_MAX_TEXCOORD) g.state.combiner.texGen[dst] = GXHost::TexGen{type, src, mtx};
    });
}
void GXSetNumTevStages(uint8_t count) {
    StateCall("GXSetNumTevStages", [=](GX& g) {
        g.state.numTevStages = count;
        g.state.combiner.numTevStages = count;
    });
}
void GXSetTevOp(GXTevStageID stage, GXTevMode mode) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetTevOp");
        // The software drawing follows stage 0 in this short form.
        if (stage == GX_TEVSTAGE0) G().state.tevMode = mode;
        if (stage >= GX_MAX_TEVSTAGE) return;
        GXHost::TevStage& st = G().state.combiner.stage[stage];
        const GXTevColorArg prevC = stage == 0 ? GX_CC_RASC : GX_CC_CPREV;
        const GXTevAlphaArg prevA = stage == 0 ? GX_CA_RASA : GX_CA_APREV;
        switch (mode) {
            case GX_MODULATE:
                st.colorIn[0] = GX_CC_ZERO, st.colorIn[1] = GX_CC_TEXC, st.colorIn[2] = prevC,
                st.colorIn[3] = GX_CC_ZERO;
                st.alphaIn[0] = GX_CA_ZERO, st.alphaIn[1] = GX_CA_TEXA, st.alphaIn[2] = prevA,
                st.alphaIn[3] = GX_CA_ZERO;
                break;
            case GX_DECAL:
                st.colorIn[0] = prevC, st.colorIn[1] = GX_CC_TEXC, st.colorIn[2] = GX_CC_TEXA,
                st.colorIn[3] = GX_CC_ZERO;
                st.alphaIn[0] = GX_CA_ZERO, st.alphaIn[1] = GX_CA_ZERO, st.alphaIn[2] = GX_CA_ZERO,
                st.alphaIn[3] = prevA;
                break;
            case GX_REPLACE:
                st.colorIn[0] = GX_CC_ZERO, st.colorIn[1] = GX_CC_ZERO, st.colorIn[2] = GX_CC_ZERO,
                st.colorIn[3] = GX_CC_TEXC;
                st.alphaIn[0] = GX_CA_ZERO, st.alphaIn[1] = GX_CA_ZERO, st.alphaIn[2] = GX_CA_ZERO,
                st.alphaIn[3] = GX_CA_TEXA;
                break;
            default:
                st.colorIn[0] = GX_CC_ZERO, st.colorIn[1] = GX_CC_ZERO, st.colorIn[2] = GX_CC_ZERO,
                st.colorIn[3] = prevC;
                st.alphaIn[0] = GX_CA_ZERO, st.alphaIn[1] = GX_CA_ZERO, st.alphaIn[2] = GX_CA_ZERO,
                st.alphaIn[3] = prevA;
                break;
        }
        st.colorOp = st.alphaOp = GX_TEV_ADD;
        st.colorBias = st.alphaBias = GX_TB_ZERO;
        st.colorScale = st.alphaScale = GX_CS_SCALE_1;
        st.colorClamp = st.alphaClamp = GX_TRUE;
        st.colorOut = st.alphaOut = GX_TEVPREV;
    });
}
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, GXTexMapID map, GXRasChannel channel) {
    StateCall("GXSetTevOrder", [=](GX& g) {
        if (stage == GX_TEVSTAGE0) {
            g.state.tevCoord = coord;
            g.state.tevMap = map;
        }
        if (stage >= GX_MAX_TEVSTAGE) return;
        GXHost::TevStage& st = g.state.combiner.stage[stage];
        st.coord = coord;
        st.map = map;
        st.channel = channel;
    });
}

void GXClearVtxDesc(void) {
    StateCall("GXClearVtxDesc", [=](GX& g) {
        for (auto& d : g.state.vtxDesc) d = GX_NONE;
        g.lastAttr = GX_VA_POS;
    });
}
void GXSetVtxDesc(GXAttr attr, GXAttrType type) {
    StateCall("GXSetVtxDesc", [=](GX& g) {
        if (attr < GX_VA_MAX_ATTR) g.DescribeAttr(attr, type);
    });
}
void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt count, GXCompType type, uint8_t frac) {
    StateCall("GXSetVtxAttrFmt", [=](GX& g) {
        if (fmt < GX_MAX_VTXFMT && attr < GX_VA_MAX_ATTR) {
            g.state.attrCount[fmt][attr] = count;
            g.state.attrType[fmt][attr] = type;
            g.state.attrFrac[fmt][attr] = frac;
        }
    });
}

void GXBegin(GXPrimitive type, GXVtxFmt fmt, uint16_t numVertices) {
    // A plain run tallies the command and its vertices' bytes; nothing else reads them.
    if (__builtin_expect(Tallied(kCommandBytes), 1)) return;
    GX_CALL("GXBegin");
    if (g.plain) return;
    g.inBegin = true;
    // The primitive's vertices come from this thread alone, one call each: they find the lock theirs.
    if (!g.beginHolds) {
        g.mutex.lock();
        g.beginHolds = true;
    }
    g.posScale = 1.0f / static_cast<float>(1u << (fmt < GX_MAX_VTXFMT ? g.state.attrFrac[fmt][GX_VA_POS] & 31 : 0));
    g.skipVertices = !g.KeepsPrimitives();
    if (g.skipVertices) {
        g.StartUnkeptVertex();
        // Nothing is kept or drawn: the primitive needs only what its vertices are read with.
        g.current.type = type;
        g.current.format = fmt;
        g.current.declaredCount = numVertices;
        return;
    }
    g.vertex = GXHost::Vertex();
    Host::HostVector<GXHost::Vertex> vertices;  // keeps its room from one primitive to the next
    vertices.swap(g.current.vertices);
    vertices.clear();
    g.current = GXHost::Primitive();
    g.current.vertices.swap(vertices);
    g.current.type = type;
    g.current.format = fmt;
    g.current.declaredCount = numVertices;
    g.current.matColour = g.state.matColour;
    g.current.matSrc = g.state.chanMatSrc;
    g.current.blend = g.state.blend;
    g.current.blendSrc = g.state.blendSrc;
    g.current.blendDst = g.state.blendDst;
    g.current.textured = g.state.numTevStages > 0 && g.state.tevMode != GX_PASSCLR && g.state.tevMap == GX_TEXMAP0;
    g.current.texture = g.state.texMapLoaded[0] ? g.state.texMap[0] : GXTexObj();
    g.current.projectionType = g.state.projectionType;
    std::memcpy(g.current.projection, g.state.projection, sizeof(Mtx44));
    PSMTXCopy(g.state.posMtx[std::min<uint32_t>(g.state.currentMtx / 3, 9)], g.current.posMtx);
    if (g.recording) {
        g.current.combiner = g.state.combiner;
        std::memcpy(g.current.maps, g.state.texMap, sizeof(g.current.maps));
        std::memcpy(g.current.texMtx, g.state.texMtx, sizeof(g.current.texMtx));
        g.current.pixelFmt = g.state.pixelFmt;
        g.current.alphaUpdate = g.state.alphaUpdate;
        g.current.clip = g.state.clip;
    }
}

// While nobody keeps primitives a position is not stored: only the FIFO and the vertex's end count.
void GXPosition2f32(float x, float y) {
    if (SkippedVertex(8)) return;
    VertexCall([=](GX& g) {
        if (g.KeepsPrimitives()) {
            GXHost::Vertex& v = g.vertex;
            v.pos[0] = x;
            v.pos[1] = y;
            v.pos[2] = 0.0f;
        }
        Attr(g, GX_VA_POS, 8);
    });
}
void GXPosition3f32(float x, float y, float z) {
    if (SkippedVertex(12)) return;
    VertexCall([=](GX& g) {
        if (g.KeepsPrimitives()) {
            GXHost::Vertex& v = g.vertex;
            v.pos[0] = x;
            v.pos[1] = y;
            v.pos[2] = z;
        }
        Attr(g, GX_VA_POS, 12);
    });
}
void GXPosition3s16(int16_t x, int16_t y, int16_t z) {
    if (SkippedVertex(6)) return;
    VertexCall([=](GX& g) {
        if (g.KeepsPrimitives()) {
            const float scale = g.posScale;
            g.vertex.pos[0] = x * scale;
            g.vertex.pos[1] = y * scale;
            g.vertex.pos[2] = z * scale;
        }
        Attr(g, GX_VA_POS, 6);
    });
}
void GXPosition2s16(int16_t x, int16_t y) {
    if (SkippedVertex(4)) return;
    VertexCall([=](GX& g) {
        if (g.KeepsPrimitives()) {
            const float scale = g.posScale;
            g.vertex.pos[0] = x * scale;
            g.vertex.pos[1] = y * scale;
            g.vertex.pos[2] = 0.0f;
        }
        Attr(g, GX_VA_POS, 4);
    });
}
void GXColor4u8(uint8_t r, uint8_t g_, uint8_t b, uint8_t a) {
    if (SkippedVertex(4)) return;
    VertexCall([=](GX& g) {
        GXHost::Vertex& v = g.vertex;
        // The first colour of a vertex is colour 0, a second one colour 1 (when the vertex has both).
        const bool second = v.hasColour && g.state.vtxDesc[GX_VA_CLR1] != GX_NONE;
        uint8_t* to = second ? v.colour1 : v.colour;
        to[0] = r;
        to[1] = g_;
        to[2] = b;
        to[3] = a;
        (second ? v.hasColour1 : v.hasColour) = true;
        Attr(g, second ? GX_VA_CLR1 : (g.state.vtxDesc[GX_VA_CLR0] != GX_NONE ? GX_VA_CLR0 : GX_VA_CLR1), 4);
    });
}
void GXTexCoord2f32(float s, float t) {
    if (SkippedVertex(8)) return;
    VertexCall([=](GX& g) {
        GXHost::Vertex& v = g.vertex;
        const int k = v.texCount & 7;
        if (g.KeepsPrimitives()) {
            float* to = v.texCount == 0 ? v.tex : v.tex1;
            to[0] = s;
            to[1] = t;
            v.texAll[k][0] = s;
            v.texAll[k][1] = t;
            v.hasTex = true;
        }
        ++v.texCount;
        Attr(g, GXAttr(GX_VA_TEX0 + k), 8);
    });
}
void GXTexCoord2s16(int16_t s, int16_t t) {
    if (SkippedVertex(4)) return;
    VertexCall([=](GX& g) {
        GXHost::Vertex& v = g.vertex;
        const int k = v.texCount & 7;
        if (g.KeepsPrimitives()) {
            const float scale = 1.0f / static_cast<float>(1 << g.state.attrFrac[g.current.format][GX_VA_TEX0]);
            float* to = v.texCount == 0 ? v.tex : v.tex1;
            to[0] = s * scale;
            to[1] = t * scale;
            v.texAll[k][0] = s * scale;
            v.texAll[k][1] = t * scale;
            v.hasTex = true;
        }
        ++v.texCount;
        Attr(g, GXAttr(GX_VA_TEX0 + k), 4);
    });
}
void GXEnd(void) {
    if (__builtin_expect(tTally >= 0, 1)) return;
    GX_LOCK;
    GX& g = G();
    g.Call("GXEnd");
    g.inBegin = false;
    g.skipVertices = false;
    g.LetGoOfPrimitive();
    if (g.rasterize) {
        g.EnsureEfb();
        g.Draw(g.current);
    }
    if (g.recording && g.primitives.size() < GXHost::kMaxRecordedPrimitives) g.primitives.push_back(g.current);
    g.current.vertices.clear();
}

void GXInitTexObj(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format, GXTexWrapMode wrapS,
                  GXTexWrapMode wrapT, GXBool mipmap) {
    ObjectCall("GXInitTexObj");
    std::memset(obj, 0, sizeof(*obj));
    obj->image = image;
    obj->width = width;
    obj->height = height;
    obj->format = format;
    obj->wrapS = wrapS;
    obj->wrapT = wrapT;
    obj->mipmap = mipmap;
    obj->minFilter = obj->magFilter = GX_LINEAR;
    obj->maxLod = 0.0f;
    obj->edgeLod = GX_FALSE;
}
void GXInitTexObjCI(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXCITexFmt format, GXTexWrapMode wrapS,
                    GXTexWrapMode wrapT, GXBool mipmap, uint32_t tlutName) {
    GXInitTexObj(obj, image, width, height, static_cast<GXTexFmt>(format), wrapS, wrapT, mipmap);
    obj->isColourIndexed = GX_TRUE;
    obj->tlutName = tlutName;
}
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, GXBool biasClamp, GXBool edgeLod, GXAnisotropy maxAniso) {
    ObjectCall("GXInitTexObjLOD");
    obj->minFilter = minFilter;
    obj->magFilter = magFilter;
    obj->minLod = minLod;
    obj->maxLod = maxLod;
    obj->lodBias = lodBias;
    obj->biasClamp = biasClamp;
    obj->edgeLod = edgeLod;
    obj->maxAniso = maxAniso;
}
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT) {
    ObjectCall("GXInitTexObjWrapMode");
    obj->wrapS = wrapS;
    obj->wrapT = wrapT;
}
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map) {
    StateCall("GXLoadTexObj", [=](GX& g) {
        if (map < GX_MAX_TEXMAP) {
            g.state.texMap[map] = *obj;
            g.state.texMapLoaded[map] = true;
        }
    });
}
void GXInitTlutObj(GXTlutObj* obj, void* lut, GXTlutFmt format, uint16_t numEntries) {
    ObjectCall("GXInitTlutObj");
    obj->lut = lut;
    obj->format = format;
    obj->numEntries = numEntries;
}
void GXLoadTlut(const GXTlutObj* obj, uint32_t tlutName) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXLoadTlut");
        if (tlutName < GX_MAX_TLUT) G().state.tlut[tlutName] = *obj;
    });
}
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool, uint8_t) {
    // Textures are stored in whole 32-byte tiles (RGBA8: pairs of them): 8x8 texels at 4 bits,
    // 8x4 at 8 bits, 4x4 at 16 and 32 bits.
    uint32_t bits = 8, tileW = 8, tileH = 4;
    if (format == GX_TF_RGBA8) {
        bits = 32, tileW = 4, tileH = 4;
    } else if (format == GX_TF_I4 || format == GX_TF_C4 || format == GX_TF_CMPR) {
        bits = 4, tileW = 8, tileH = 8;
    } else if (format == GX_TF_IA8 || format == GX_TF_RGB565 || format == GX_TF_RGB5A3 || format == GX_TF_C14X2) {
        bits = 16, tileW = 4, tileH = 4;
    }
    const uint32_t w = (width + tileW - 1) / tileW * tileW, h = (height + tileH - 1) / tileH * tileH;
    return w * h * bits / 8;
}

void GXSetGPMetric(GXPerf0, GXPerf1) {
    GX_QUICK(kCommandBytes);
    LongWay([] { GX_CALL("GXSetGPMetric"); });
}
void GXClearGPMetric(void) {
    GX_QUICK(kCommandBytes);
    LongWay([] { GX_CALL("GXClearGPMetric"); });
}
void GXReadGPMetric(uint32_t* count0, uint32_t* count1) {
    if (count0) *count0 = 0;
    if (count1) *count1 = 0;
}

void DCStoreRange(void*, uint32_t) { ObjectCall("DCStoreRange"); }
void DCFlushRange(void*, uint32_t) { ObjectCall("DCFlushRange"); }
void DCInvalidateRange(void*, uint32_t) {}

// ---- full stage set-up, indirect stages and texture copies ----

#define GX_STAGE(stage)                     \
    if ((stage) >= GX_MAX_TEVSTAGE) return; \
    GXHost::TevStage& st = g.state.combiner.stage[stage]

void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d) {
    StateCall("GXSetTevColorIn", [=](GX& g) {
        GX_STAGE(stage);
        st.colorIn[0] = a, st.colorIn[1] = b, st.colorIn[2] = c, st.colorIn[3] = d;
    });
}
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d) {
    StateCall("GXSetTevAlphaIn", [=](GX& g) {
        GX_STAGE(stage);
        st.alphaIn[0] = a, st.alphaIn[1] = b, st.alphaIn[2] = c, st.alphaIn[3] = d;
    });
}
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out) {
    StateCall("GXSetTevColorOp", [=](GX& g) {
        GX_STAGE(stage);
        st.colorOp = op, st.colorBias = bias, st.colorScale = scale, st.colorClamp = clamp, st.colorOut = out;
    });
}
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out) {
    StateCall("GXSetTevAlphaOp", [=](GX& g) {
        GX_STAGE(stage);
        st.alphaOp = op, st.alphaBias = bias, st.alphaScale = scale, st.alphaClamp = clamp, st.alphaOut = out;
    });
}
void GXSetTevColor(GXTevRegID reg, GXColor c) {
    StateCall("GXSetTevColor", [=](GX& g) {
        if (reg < GX_MAX_TEVREG) g.state.combiner.reg[reg] = GXColorS10{c.r, c.g, c.b, c.a};
    });
}
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 c) {
    StateCall("GXSetTevColorS10", [=](GX& g) {
        // Signed 10-bit registers: values beyond -1024..1023 wrap as the hardware's fields do.
        auto s10 = [](int16_t v) { return static_cast<int16_t>(((v & 0x7FF) ^ 0x400) - 0x400); };
        if (reg < GX_MAX_TEVREG) g.state.combiner.reg[reg] = GXColorS10{s10(c.r), s10(c.g), s10(c.b), s10(c.a)};
    });
}
void GXSetTevKColor(GXTevKColorID id, GXColor c) {
    StateCall("GXSetTevKColor", [=](GX& g) {
        if (id < GX_MAX_KCOLOR) g.state.combiner.kColor[id] = c;
    });
}
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel) {
    StateCall("GXSetTevKColorSel", [=](GX& g) {
        GX_STAGE(stage);
        st.kcsel = sel;
    });
}
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel) {
    StateCall("GXSetTevKAlphaSel", [=](GX& g) {
        GX_STAGE(stage);
        st.kasel = sel;
    });
}
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel ras, GXTevSwapSel tex) {
    StateCall("GXSetTevSwapMode", [=](GX& g) {
        GX_STAGE(stage);
        st.rasSwap = ras, st.texSwap = tex;
    });
}
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha) {
    StateCall("GXSetTevSwapModeTable", [=](GX& g) {
        if (table >= GX_MAX_TEVSWAP) return;
        GXTevColorChan* t = g.state.combiner.swapTable[table];
        t[0] = red, t[1] = green, t[2] = blue, t[3] = alpha;
    });
}
void GXSetTexCoordScaleManual(GXTexCoordID coord, GXBool enable, uint16_t scaleS, uint16_t scaleT) {
    StateCall("GXSetTexCoordScaleManual", [=](GX& g) {
        if (coord >= GX_MAX_TEXCOORD) return;
        g.state.texScaleManual[coord] = enable != 0;
        g.state.texScale[coord][0] = scaleS;
        g.state.texScale[coord][1] = scaleT;
    });
}
void GXSetTexCoordCylWrap(GXTexCoordID, GXBool, GXBool) {
    StateCall("GXSetTexCoordCylWrap", [](GX&) {});
}
void GXSetFog(GXFogType type, float, float, float, float, GXColor) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetFog");
        G().state.fog = type;
    });
}
void GXSetDstAlpha(GXBool enable, uint8_t alpha) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetDstAlpha");
        G().state.dstAlphaEnable = enable;
        G().state.dstAlpha = alpha;
    });
}
void GXSetViewportJitter(float left, float top, float width, float height, float nearZ, float farZ, uint32_t field) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetViewportJitter");
        GXHost::State& st = G().state;
        // The field below shifts the picture by half a line.
        const float shift = field == 0 ? -0.5f : 0.0f;
        st.viewport[0] = left;
        st.viewport[1] = top + shift;
        st.viewport[2] = width;
        st.viewport[3] = height;
        st.viewport[4] = nearZ;
        st.viewport[5] = farZ;
        st.viewportJitter = true;
        st.jitterField = field;
    });
}
void GXSetCopyFilter(GXBool aa, const uint8_t[12][2], GXBool vf, const uint8_t[7]) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetCopyFilter");
        G().state.copyFilterAA = aa;
        G().state.copyFilterVF = vf;
    });
}
void GXInvalidateVtxCache(void) {
    StateCall("GXInvalidateVtxCache", [](GX&) {});
}
void GXSetNumIndStages(uint8_t count) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetNumIndStages");
        G().state.combiner.numIndStages = count;
    });
}
void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetIndTexOrder");
        if (stage >= GX_MAX_INDTEXSTAGE) return;
        G().state.combiner.ind[stage].coord = coord;
        G().state.combiner.ind[stage].map = map;
    });
}
void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetIndTexCoordScale");
        if (stage >= GX_MAX_INDTEXSTAGE) return;
        G().state.combiner.ind[stage].scaleS = scaleS;
        G().state.combiner.ind[stage].scaleT = scaleT;
    });
}
void GXSetIndTexMtx(GXIndTexMtxID id, const float offset[2][3], int8_t scaleExp) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetIndTexMtx");
        if (id < GX_ITM_0 || id > GX_ITM_2) return;
        GXHost::IndMtx& m = G().state.combiner.indMtx[id - GX_ITM_0];
        std::memcpy(m.offset, offset, sizeof(m.offset));
        m.scaleExp = scaleExp;
    });
}
void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel bias,
                      GXIndTexMtxID matrix, GXIndTexWrap wrapS, GXIndTexWrap wrapT, GXBool addPrev, GXBool utcLod,
                      GXIndTexAlphaSel alphaSel) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetTevIndirect");
        GX_STAGE(stage);
        st.indirect = true;
        st.indStage = indStage, st.indFormat = format, st.indBias = bias, st.indMtx = matrix;
        st.indWrapS = wrapS, st.indWrapT = wrapT, st.indAddPrev = addPrev, st.indUtcLod = utcLod;
        st.indAlphaSel = alphaSel;
    });
}
void GXSetTevDirect(GXTevStageID stage) {
    StateCall("GXSetTevDirect", [=](GX& g) {
        GX_STAGE(stage);
        st.indirect = false;
        st.indStage = GX_INDTEXSTAGE0, st.indFormat = GX_ITF_8, st.indBias = GX_ITB_NONE, st.indMtx = GX_ITM_OFF;
        st.indWrapS = st.indWrapT = GX_ITW_OFF;
        st.indAddPrev = st.indUtcLod = GX_FALSE;
        st.indAlphaSel = GX_ITBA_OFF;
    });
}
void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetTexCopySrc");
        uint16_t* s = G().state.texCopySrc;
        s[0] = left, s[1] = top, s[2] = width, s[3] = height;
    });
}
void GXSetTexCopyDst(uint16_t width, uint16_t height, GXTexFmt format, GXBool mipmap) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetTexCopyDst");
        G().state.texCopyDst[0] = width;
        G().state.texCopyDst[1] = height;
        G().state.texCopyFormat = format;
        G().state.texCopyMipmap = mipmap;
    });
}
void GXCopyTex(void* dest, GXBool clear) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXCopyTex");
        const GXHost::State& st = g.state;
        const int left = st.texCopySrc[0], top = st.texCopySrc[1];
        const int width = std::min<int>(st.texCopySrc[2], kEfbWidth - left);
        const int height = std::min<int>(st.texCopySrc[3], kEfbHeight - top);
        if (g.recording && g.texCopies.size() < GXHost::kMaxRecorded)
            g.texCopies.push_back(GXHost::TexCopy{dest, st.texCopySrc[0], st.texCopySrc[1], st.texCopySrc[2],
                                                  st.texCopySrc[3], st.texCopyDst[0], st.texCopyDst[1],
                                                  st.texCopyFormat, st.texCopyMipmap, clear != 0, st.pixelFmt});
        // Only the software picture can be copied: without software drawing the texture keeps its texels.
        if (!g.rasterize || width <= 0 || height <= 0) return;
        g.EnsureEfb();
        if (dest && st.texCopyFormat == GX_TF_RGBA8) {
            // Tiles of 4 x 4 texels: 32 bytes of alpha and red, then 32 of green and blue, in rows of the
            // destination's width; nothing beyond the destination's size is written.
            uint8_t* out = static_cast<uint8_t*>(dest);
            const int dstWidth = st.texCopyDst[0] ? st.texCopyDst[0] : width;
            const int dstHeight = st.texCopyDst[1] ? st.texCopyDst[1] : height;
            const int tilesPerRow = (dstWidth + 3) / 4;
            for (int y = 0; y < std::min(height, dstHeight); ++y) {
                for (int x = 0; x < std::min(width, dstWidth); ++x) {
                    const uint32_t c = g.efb[static_cast<size_t>(top + y) * kEfbWidth + left + x];
                    uint8_t* tile = out + (static_cast<size_t>(y / 4) * tilesPerRow + x / 4) * 64;
                    const int i = (y % 4) * 4 + (x % 4);
                    tile[i * 2] = static_cast<uint8_t>(c);                // A
                    tile[i * 2 + 1] = static_cast<uint8_t>(c >> 24);      // R
                    tile[32 + i * 2] = static_cast<uint8_t>(c >> 16);     // G
                    tile[32 + i * 2 + 1] = static_cast<uint8_t>(c >> 8);  // B
                }
            }
        }
        if (clear) {
            const GXColor c = st.copyClear;
            const uint32_t fill = (uint32_t(c.r) << 24) | (uint32_t(c.g) << 16) | (uint32_t(c.b) << 8) | c.a;
            for (int y = 0; y < height; ++y) {
                std::fill_n(&g.efb[static_cast<size_t>(top + y) * kEfbWidth + left], width, fill);
                std::fill_n(&g.zbuf[static_cast<size_t>(top + y) * kEfbWidth + left], width, st.copyClearZ & 0xFFFFFF);
            }
        }
    });
}
void GXPixModeSync(void) {
    GX_QUICK(kCommandBytes);
    LongWay([] { GX_CALL("GXPixModeSync"); });
}
void GXInvalidateTexAll(void) {
    GX_QUICK(kCommandBytes);
    LongWay([] { GX_CALL("GXInvalidateTexAll"); });
}

}  // extern "C"

namespace GXHost {

void Reset() {
    GX_LOCK;
    GX& g = G();
    g.calls.clear();
    g.primitives.clear();
    g.copies.clear();
    g.texCopies.clear();
    g.passedTokens.clear();
    g.writePos = g.readPos = 0;
    g.breakEnabled = false;
    g.drawSyncToken = 0;
    g.drawSyncCallback = nullptr;
    g.Unref(g.lastShown.snapshot);
    g.lastShown = LastShown();
    g.ResetState();
    g.recording = true;
    g.mutex.SetBiasAllowed(false);
    g.Watch();
}

void SetRecording(bool on) {
    GX_LOCK;
    G().recording = on;
    G().mutex.SetBiasAllowed(!on);
    if (on) G().Watch();
}

void SetPlain() {
    GX_LOCK;
    GX& g = G();
    g.recording = false;
    g.mutex.SetBiasAllowed(true);
    g.rasterize = false;
    g.drawFrom = g.pictureAt = 0;
    g.laterPictures.clear();
    g.framePngAt.clear();
    g.askedPictures = false;
    Host::HostVector<uint32_t>().swap(g.efb);
    Host::HostVector<uint32_t>().swap(g.zbuf);
    g.plain = true;
    g.TakeTally();
}

State GetState() {
    GX_LOCK;
    return G().state;
}
std::vector<std::string> Calls() {
    GX_LOCK;
    return std::vector<std::string>(G().calls.begin(), G().calls.end());
}
int CountCalls(const char* name) {
    GX_LOCK;
    return static_cast<int>(
        std::count_if(G().calls.begin(), G().calls.end(), [name](const char* c) { return std::strcmp(c, name) == 0; }));
}
std::vector<Primitive> Primitives() {
    GX_LOCK;
    return std::vector<Primitive>(G().primitives.begin(), G().primitives.end());
}
void ClearRecording() {
    GX_LOCK;
    G().calls.clear();
    G().primitives.clear();
}
std::vector<DisplayCopy> DisplayCopies() {
    GX_LOCK;
    return std::vector<DisplayCopy>(G().copies.begin(), G().copies.end());
}
namespace {

TAVIMO_PIXEL_WORK int ColourArg(GXTevColorArg arg, int ch, const int prev[4], int regs[][4], const GXColor& tex, const GXColor& ras,
              const GXColor& konst) {
    const uint8_t t[4] = {tex.r, tex.g, tex.b, tex.a}, r[4] = {ras.r, ras.g, ras.b, ras.a};
    const uint8_t k[4] = {konst.r, konst.g, konst.b, konst.a};
    switch (arg) {
        case GX_CC_CPREV:
            return prev[ch];
        case GX_CC_APREV:
            return prev[3];
        case GX_CC_C0:
            return regs[0][ch];
        case GX_CC_A0:
            return regs[0][3];
        case GX_CC_C1:
            return regs[1][ch];
        case GX_CC_A1:
            return regs[1][3];
        case GX_CC_C2:
            return regs[2][ch];
        case GX_CC_A2:
            return regs[2][3];
        case GX_CC_TEXC:
            return t[ch];
        case GX_CC_TEXA:
            return t[3];
        case GX_CC_RASC:
            return r[ch];
        case GX_CC_RASA:
            return r[3];
        case GX_CC_ONE:
            return 255;
        case GX_CC_HALF:
            return 128;
        case GX_CC_KONST:
            return k[ch];
        default:
            return 0;
    }
}

TAVIMO_PIXEL_WORK int AlphaArg(GXTevAlphaArg arg, const int prev[4], int regs[][4], const GXColor& tex, const GXColor& ras, int konst) {
    switch (arg) {
        case GX_CA_APREV:
            return prev[3];
        case GX_CA_A0:
            return regs[0][3];
        case GX_CA_A1:
            return regs[1][3];
        case GX_CA_A2:
            return regs[2][3];
        case GX_CA_TEXA:
            return tex.a;
        case GX_CA_RASA:
            return ras.a;
        case GX_CA_KONST:
            return konst;
        default:
            return 0;
    }
}

// One channel of a stage: d +/- the blend of a and b by c (a, b, c 8-bit, 255 as 1), bias, scale, clamp.
TAVIMO_PIXEL_WORK int Combine(int a, int b, int c, int d, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp) {
    a &= 0xFF, b &= 0xFF, c &= 0xFF;
    const int c1 = c + (c >> 7);
    const int lerp = ((256 - c1) * a + c1 * b + 128) >> 8;
    int v = op == GX_TEV_SUB ? d - lerp : d + lerp;
    if (bias == GX_TB_ADDHALF) v += 128;
    if (bias == GX_TB_SUBHALF) v -= 128;
    switch (scale) {
        case GX_CS_SCALE_2:
            v *= 2;
            break;
        case GX_CS_SCALE_4:
            v *= 4;
            break;
        case GX_CS_DIVIDE_2:
            v /= 2;
            break;
        default:
            break;
    }
    return clamp ? std::clamp(v, 0, 255) : std::clamp(v, -1024, 1023);
}

GXColor KonstColour(const Combiner& cb, GXTevKColorSel sel) {
    if (sel >= GX_TEV_KCSEL_K0 && sel <= GX_TEV_KCSEL_K3) return cb.kColor[sel - GX_TEV_KCSEL_K0];
    return GXColor{255, 255, 255, 255};
}

int KonstAlpha(const Combiner& cb, GXTevKAlphaSel sel) {
    if (sel >= GX_TEV_KASEL_K0_A && sel <= GX_TEV_KASEL_K3_A) return cb.kColor[sel - GX_TEV_KASEL_K0_A].a;
    return 255;
}

}  // namespace

TAVIMO_PIXEL_WORK GXColor CombinePixel(const Combiner& cb, const GXColor* texel, const GXColor* ras) {
    int regs[4][4];
    for (int r = 0; r < 4; ++r) {
        const GXColorS10& c = cb.reg[r];
        regs[r][0] = c.r, regs[r][1] = c.g, regs[r][2] = c.b, regs[r][3] = c.a;
    }
    for (int s = 0; s < cb.numTevStages && s < GX_MAX_TEVSTAGE; ++s) {
        const TevStage& st = cb.stage[s];
        // The swap tables pick which input channel lands in each position.
        const GXTevColorChan* ts = cb.swapTable[st.texSwap & 3];
        const GXTevColorChan* rs = cb.swapTable[st.rasSwap & 3];
        const uint8_t t0[4] = {texel[s].r, texel[s].g, texel[s].b, texel[s].a};
        const uint8_t r0[4] = {ras[s].r, ras[s].g, ras[s].b, ras[s].a};
        const GXColor tex = {t0[ts[0]], t0[ts[1]], t0[ts[2]], t0[ts[3]]};
        const GXColor rc = {r0[rs[0]], r0[rs[1]], r0[rs[2]], r0[rs[3]]};
        const GXColor konst = KonstColour(cb, st.kcsel);
        const int* prev = regs[0];
        int out[4];
        for (int ch = 0; ch < 3; ++ch) {
            int in[4];
            for (int i = 0; i < 4; ++i) in[i] = ColourArg(st.colorIn[i], ch, prev, &regs[1], tex, rc, konst);
            out[ch] = Combine(in[0], in[1], in[2], in[3], st.colorOp, st.colorBias, st.colorScale, st.colorClamp);
        }
        int in[4];
        for (int i = 0; i < 4; ++i) in[i] = AlphaArg(st.alphaIn[i], prev, &regs[1], tex, rc, KonstAlpha(cb, st.kasel));
        out[3] = Combine(in[0], in[1], in[2], in[3], st.alphaOp, st.alphaBias, st.alphaScale, st.alphaClamp);
        for (int ch = 0; ch < 3; ++ch) regs[st.colorOut][ch] = out[ch];
        regs[st.alphaOut][3] = out[3];
    }
    auto u8 = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    return GXColor{u8(regs[0][0]), u8(regs[0][1]), u8(regs[0][2]), u8(regs[0][3])};
}

GXColor CombineStages(const Combiner& cb, const GXColor texel[GX_MAX_TEXMAP], GXColor ras) {
    GXColor tex[GX_MAX_TEVSTAGE], rc[GX_MAX_TEVSTAGE];
    const GXColor none = {255, 255, 255, 255};
    for (int s = 0; s < GX_MAX_TEVSTAGE; ++s) {
        tex[s] = cb.stage[s].map < GX_MAX_TEXMAP ? texel[cb.stage[s].map] : none;
        rc[s] = ras;
    }
    return CombinePixel(cb, tex, rc);
}

namespace {

// RGB565 to 8 bits a channel.
void Rgb565(uint16_t c, int out[3]) {
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = (r << 3) | (r >> 2), out[1] = (g << 2) | (g >> 4), out[2] = (b << 3) | (b >> 2);
}

int Wrap(int v, int size, GXTexWrapMode mode) {
    if (mode == GX_REPEAT) return ((v % size) + size) % size;
    if (mode == GX_MIRROR) {
        const int period = 2 * size, m = ((v % period) + period) % period;
        return m < size ? m : period - 1 - m;
    }
    return std::clamp(v, 0, size - 1);
}

}  // namespace

uint32_t SampleTexel(const GXTexObj& tex, int x, int y) {
    if (!tex.image || tex.width == 0 || tex.height == 0) return 0xFFFFFFFFu;
    x = Wrap(x, tex.width, tex.wrapS);
    y = Wrap(y, tex.height, tex.wrapT);
    const uint8_t* img = static_cast<const uint8_t*>(tex.image);
    switch (tex.format) {
        case GX_TF_RGBA8: {
            const int tilesPerRow = (tex.width + 3) / 4;
            const uint8_t* tile = img + (static_cast<size_t>(y / 4) * tilesPerRow + x / 4) * 64;
            const int i = (y % 4) * 4 + (x % 4);
            return (uint32_t(tile[i * 2 + 1]) << 24) | (uint32_t(tile[32 + i * 2]) << 16) |
                   (uint32_t(tile[32 + i * 2 + 1]) << 8) | tile[i * 2];
        }
        case GX_TF_I8:
        case GX_TF_C8: {
            const int tilesPerRow = (tex.width + 7) / 8;
            const uint8_t v = img[(static_cast<size_t>(y / 4) * tilesPerRow + x / 8) * 32 + (y % 4) * 8 + x % 8];
            if (tex.format == GX_TF_I8) return (uint32_t(v) * 0x01010101u);
            const GXTlutObj& lut = G().state.tlut[tex.tlutName % GX_MAX_TLUT];
            if (!lut.lut || v >= lut.numEntries) return 0;
            const uint8_t* e = static_cast<const uint8_t*>(lut.lut) + v * 2;
            return (uint32_t(e[1]) << 24) | (uint32_t(e[1]) << 16) | (uint32_t(e[1]) << 8) | e[0];
        }
        case GX_TF_IA8: {
            // 4 x 4 tiles of 32 bytes, each texel its alpha then its intensity.
            const int tilesPerRow = (tex.width + 3) / 4;
            const uint8_t* tile = img + (static_cast<size_t>(y / 4) * tilesPerRow + x / 4) * 32;
            const int i = (y % 4) * 4 + (x % 4);
            return uint32_t(tile[i * 2 + 1]) * 0x01010100u | tile[i * 2];
        }
        case GX_TF_I4: {
            const int tilesPerRow = (tex.width + 7) / 8;
            const uint8_t b = img[(static_cast<size_t>(y / 8) * tilesPerRow + x / 8) * 32 + (y % 8) * 4 + (x % 8) / 2];
            const uint8_t v = (x % 2) ? (b & 0x0F) : (b >> 4);
            return uint32_t(v * 17) * 0x01010101u;
        }
        case GX_TF_CMPR: {
            // 8 x 8 tiles of four DXT1 blocks (top-left, top-right, bottom-left, bottom-right), end points
            // big-endian, the 2-bit indices of a row from the top bits down.
            const int tilesPerRow = (tex.width + 7) / 8;
            const int sub = ((y % 8) / 4) * 2 + (x % 8) / 4;
            const uint8_t* block = img + (static_cast<size_t>(y / 8) * tilesPerRow + x / 8) * 32 + sub * 8;
            const uint16_t c0 = uint16_t((block[0] << 8) | block[1]), c1 = uint16_t((block[2] << 8) | block[3]);
            const int index = (block[4 + y % 4] >> (6 - 2 * (x % 4))) & 3;
            int a[3], b[3], c[3];
            Rgb565(c0, a);
            Rgb565(c1, b);
            int alpha = 255;
            switch (index) {
                case 0:
                    std::copy(a, a + 3, c);
                    break;
                case 1:
                    std::copy(b, b + 3, c);
                    break;
                case 2:
                    for (int i = 0; i < 3; ++i) c[i] = c0 > c1 ? (2 * a[i] + b[i]) / 3 : (a[i] + b[i]) / 2;
                    break;
                default:
                    for (int i = 0; i < 3; ++i) c[i] = c0 > c1 ? (a[i] + 2 * b[i]) / 3 : 0;
                    if (c0 <= c1) alpha = 0;
                    break;
            }
            return (uint32_t(c[0]) << 24) | (uint32_t(c[1]) << 16) | (uint32_t(c[2]) << 8) | uint32_t(alpha);
        }
        default:
            return 0xFFFFFFFFu;
    }
}

namespace {

// Texture level `level` of a mipmapped texture: the levels follow each other in the texture's memory, each half
// the one before (never below one texel).
GXTexObj Level(const GXTexObj& tex, int level) {
    GXTexObj out = tex;
    uint8_t* at = static_cast<uint8_t*>(tex.image);
    uint16_t w = tex.width, h = tex.height;
    for (int i = 0; i < level; ++i) {
        at += GXGetTexBufferSize(w, h, tex.format, GX_FALSE, 0);
        w = uint16_t(std::max(1, w / 2));
        h = uint16_t(std::max(1, h / 2));
    }
    out.image = at;
    out.width = w;
    out.height = h;
    return out;
}

// One level sampled at (s, t) in its texels: the nearest texel, or the four around the point weighed by
// their distance from it.
uint32_t SampleLevel(const GXTexObj& tex, float s, float t, bool linear, float nearS, float nearT) {
    if (!linear)
        return SampleTexel(tex, static_cast<int>(std::floor(nearS + 1.0f / 512.0f)),
                           static_cast<int>(std::floor(nearT + 1.0f / 512.0f)));
    const float fs = s - 0.5f, ft = t - 0.5f;
    const int x = static_cast<int>(std::floor(fs)), y = static_cast<int>(std::floor(ft));
    // Weights in 1/128ths, as the unit's fixed point keeps them.
    const int ws = std::clamp(static_cast<int>((fs - x) * 128.0f + 0.5f), 0, 128);
    const int wt = std::clamp(static_cast<int>((ft - y) * 128.0f + 0.5f), 0, 128);
    const uint32_t c00 = SampleTexel(tex, x, y), c10 = SampleTexel(tex, x + 1, y);
    const uint32_t c01 = SampleTexel(tex, x, y + 1), c11 = SampleTexel(tex, x + 1, y + 1);
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const int top = int((c00 >> sh) & 0xFF) * (128 - ws) + int((c10 >> sh) & 0xFF) * ws;
        const int bottom = int((c01 >> sh) & 0xFF) * (128 - ws) + int((c11 >> sh) & 0xFF) * ws;
        out |= uint32_t((top * (128 - wt) + bottom * wt + 8192) >> 14) << sh;
    }
    return out;
}

uint32_t Mix(uint32_t a, uint32_t b, int w) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8)
        out |= uint32_t((int((a >> sh) & 0xFF) * (256 - w) + int((b >> sh) & 0xFF) * w + 128) >> 8) << sh;
    return out;
}

}  // namespace

uint32_t SampleFiltered(const GXTexObj& tex, const TexSamplePoint& p) {
    const float rho = std::max(std::hypot(p.dsdx, p.dtdx), std::hypot(p.dsdy, p.dtdy));
    float lod = (rho > 0.0f ? std::log2(rho) : -16.0f) + tex.lodBias;
    const bool minifying = lod > 0.0f;
    const GXTexFilter filter = minifying ? tex.minFilter : tex.magFilter;
    // Where the pixel's centre falls, for the filters that weigh texels around it.
    const float cs = p.s + 0.5f * (p.dsdx + p.dsdy), ct = p.t + 0.5f * (p.dtdx + p.dtdy);
    const bool linear = filter == GX_LINEAR || filter == GX_LIN_MIP_NEAR || filter == GX_LIN_MIP_LIN;
    const bool mip = tex.mipmap && minifying && filter >= GX_NEAR_MIP_NEAR;
    if (!mip) return SampleLevel(tex, cs, ct, linear, p.s, p.t);
    lod = std::clamp(lod, std::max(0.0f, tex.minLod), std::max(0.0f, tex.maxLod));
    auto at = [&](int level) {
        const GXTexObj l = Level(tex, level);
        const float ks = float(l.width) / tex.width, kt = float(l.height) / tex.height;
        return SampleLevel(l, cs * ks, ct * kt, linear, p.s * ks, p.t * kt);
    };
    if (filter == GX_NEAR_MIP_NEAR || filter == GX_LIN_MIP_NEAR) return at(static_cast<int>(lod + 0.5f));
    const int lower = static_cast<int>(lod);
    const int w = static_cast<int>((lod - lower) * 256.0f + 0.5f);
    if (w == 0 || lower + 1 > static_cast<int>(tex.maxLod)) return at(lower);
    return Mix(at(lower), at(lower + 1), w);
}

std::vector<TexCopy> TexCopies() {
    GX_LOCK;
    return std::vector<TexCopy>(G().texCopies.begin(), G().texCopies.end());
}
std::vector<uint16_t> PassedDrawSyncTokens() {
    GX_LOCK;
    return std::vector<uint16_t>(G().passedTokens.begin(), G().passedTokens.end());
}
uint64_t WritePosition() {
    GX_LOCK;
    return G().writePos;
}
uint64_t ReadPosition() {
    GX_LOCK;
    return G().readPos;
}
bool HeldAtBreakpoint() {
    GX_LOCK;
    return G().breakEnabled && !G().pending.empty() && G().pending.front().position > G().breakPos;
}
void SetRasterize(bool on) {
    GX_LOCK;
    GX& g = G();
    g.rasterize = on;
    if (on) {
        g.Watch();
        g.EnsureEfb();
    } else {
        Host::HostVector<uint32_t>().swap(g.efb);
        Host::HostVector<uint32_t>().swap(g.zbuf);
    }
}
uint32_t EfbPixel(int x, int y) {
    GX_LOCK;
    if (x < 0 || y < 0 || x >= kEfbWidth || y >= kEfbHeight) return 0;
    if (G().efb.empty()) return G().efbFill;
    return G().efb[static_cast<size_t>(y) * kEfbWidth + x];
}
uint32_t EfbDepth(int x, int y) {
    GX_LOCK;
    if (x < 0 || y < 0 || x >= kEfbWidth || y >= kEfbHeight || G().zbuf.empty()) return 0;
    return G().zbuf[static_cast<size_t>(y) * kEfbWidth + x];
}
void FillEfb(uint32_t colour, uint32_t depth) {
    GX_LOCK;
    GX& g = G();
    g.Watch();
    g.EnsureEfb();
    std::fill(g.efb.begin(), g.efb.end(), colour);
    std::fill(g.zbuf.begin(), g.zbuf.end(), depth & 0xFFFFFF);
}

uint32_t XfbPixel(const void* xfb, int x, int y) {
    GX_LOCK;
    G().Materialise(xfb);
    const int width = G().state.copyDst[0] ? G().state.copyDst[0] : 640;
    return YuvPixel(static_cast<const uint8_t*>(xfb), (width + 15) / 16 * 16, x, y);
}

void SetShownFrameImpl(const void* xfb, int width, int height);

void SetShownFrame(const void* xfb, int width, int height) {
    uint32_t pictureShown = 0;
    {
        GX_LOCK;
        GX& g = G();
        // A black screen, or a picture all black (the end of a fade), shows nothing: the last frame that
        // showed something stays.
        int picture = -1;
        for (const Written& w : g.written) {
            if (w.dest == xfb) picture = w.snapshot;
        }
        bool something = picture < 0 || g.snapshots[picture].ShowsSomething();
        if (xfb && picture >= 0 && picture == g.pictureSnapshot) {
            // The picture asked for is on screen: it is written whatever it shows.
            something = true;
            pictureShown = g.pictureAt;
        }
        if (xfb && (something || !g.lastShown.something)) {
            LastShown& s = g.lastShown;
            if (picture >= 0) ++g.snapshots[picture].refs;
            g.Unref(s.snapshot);
            s.xfb = xfb;
            s.width = width;
            s.height = height;
            s.snapshot = picture;
            s.saved = false;
            s.something = something;
        }
        if (pictureShown != 0) {
            g.Unref(g.pictureSnapshot);
            g.pictureSnapshot = -1;
            // The next picture asked for, drawn from a few copies before it.
            if (!g.laterPictures.empty()) {
                g.pictureAt = g.laterPictures.front();
                g.laterPictures.erase(g.laterPictures.begin());
                g.drawFrom = g.DrawFromFor(g.pictureAt);
            } else {
                // None left: the drawing stays off until a picture is asked for again.
                g.pictureAt = 0;
                if (!g.drawToEnd) g.drawFrom = 0;
            }
        }
    }
    SetShownFrameImpl(xfb, width, height);
    if (pictureShown != 0) WriteFramePngAt(pictureShown);
}

uint32_t DisplayCopiesMade() {
    GX_LOCK;
    return G().displayCopies;
}

uint32_t AskPictureAfter(uint32_t copies) {
    GX_LOCK;
    GX& g = G();
    if (!g.askedPictures || copies < 2) return 0;
    const uint32_t copy = g.displayCopies + copies;
    g.AddPicture(copy);
    return copy;
}

bool ShownFrameRgb(Host::HostVector<uint8_t>* rgb, int* width, int* height) {
    GX_LOCK;
    GX& g = G();
    const LastShown& s = g.lastShown;
    if (!s.xfb || s.width <= 0 || s.height <= 0) return false;
    int stride = (s.width + 15) / 16 * 16;
    int w = s.width, h = s.height;
    Host::HostVector<uint8_t> converted;
    const uint8_t* yuv = static_cast<const uint8_t*>(s.xfb);
    if (s.snapshot >= 0) {
        const Snapshot& snap = g.snapshots[s.snapshot];
        converted.resize(static_cast<size_t>(snap.Stride()) * snap.lines * 2);
        g.ConvertInto(snap, converted.data());
        yuv = converted.data();
        stride = snap.Stride();
        w = std::min(w, snap.width);
        h = std::min(h, snap.lines);
    } else if (s.saved) {
        yuv = s.bytes.data();
    }
    rgb->resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = YuvPixel(yuv, stride, x, y);
            uint8_t* p = &(*rgb)[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
        }
    }
    *width = w;
    *height = h;
    return true;
}

}  // namespace GXHost
