#pragma once
// Uses about `bytes` of the calling thread's stack, in frames of 1 KiB: for tests of where work runs and how
// much stack it may take.

inline int UseStack(int bytes) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(bytes);
    frame[1023] = 1;
    if (bytes <= 1024) return frame[0] + frame[1023];
    return UseStack(bytes - 1024) + frame[1023];
}
