#pragma once
// How deep below its caller a call writes on the stack: the stack under the caller is painted first and the
// lowest byte that no longer holds the paint afterwards marks the deepest write. The painting and the scan
// go below the stack pointer on purpose, so the sanitizers are kept out of these two functions. Measure on
// a thread of the host's default stack size, so the painted area certainly lies inside its stack; a call
// that goes deeper than the painted area measures as the whole of it.
#include <cstddef>
#include <functional>

namespace TestSupport {

const unsigned char kStackPaint = 0xA5;
const size_t kStackPaintDepth = 512 * 1024;
const size_t kStackCallerRoom = 1024;  // left alone for the frames of the measuring code itself

__attribute__((noinline, no_sanitize("address", "thread"))) inline void PaintStackBelow(char* low, char* high) {
    for (volatile char* p = low; p < high; ++p) *p = static_cast<char>(kStackPaint);
}

__attribute__((noinline, no_sanitize("address", "thread"))) inline char* LowestStackWrite(char* low, char* high) {
    for (volatile char* p = low; p < high; ++p) {
        if (static_cast<unsigned char>(*p) != kStackPaint) return const_cast<char*>(p);
    }
    return high;
}

__attribute__((noinline)) inline size_t StackDepthOf(const std::function<void()>& call) {
    char* top = static_cast<char*>(__builtin_frame_address(0));
    char* low = top - kStackPaintDepth;
    PaintStackBelow(low, top - kStackCallerRoom);
    call();
    return static_cast<size_t>(top - LowestStackWrite(low, top - kStackCallerRoom));
}

}  // namespace TestSupport
