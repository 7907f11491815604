#pragma once
// The graphics processor stand-in's count of a plain run's command bytes, kept by each calling thread.
#include <cstdint>

namespace GXInternal {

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
inline thread_local int64_t tTally = kLongWay;

// The quick way of a plain run: true when the bytes are tallied and nothing else is to be done.
__attribute__((always_inline)) inline bool Tallied(uint32_t bytes) {
    return __builtin_expect((tTally += bytes) >= 0, 1);
}

// Gives the bias back when a thread that had it ends (armed when it first gets the bias), and hands the processor
// the bytes of a plain run the thread still has (tallied when it first goes the quick way).
struct GXThreadEnd {
    bool armed = false;
    bool tallied = false;
    ~GXThreadEnd();
};
extern thread_local GXThreadEnd tGXEnd;

}  // namespace GXInternal
