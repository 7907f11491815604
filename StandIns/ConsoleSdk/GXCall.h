#pragma once
// How the graphics processor stand-in's calls take the processor: the quick way of a plain run (the bytes
// tallied, GXTally.h), the bias's way, or the long way under the lock (GXLock.h), and what each kind of call
// does on each.
#include <cstdint>

#include "ConsoleSdk/GXProcessor.h"

#define GX_LOCK                                     \
    GXInternal::GXHold lock(GXInternal::G().mutex); \
    GXInternal::Made().TakeTally()
#define GX_CALL(name)                    \
    GXInternal::GX& g = GXInternal::G(); \
    GXInternal::GXHold lock(g.mutex);    \
    g.TakeTally();                       \
    g.Call(name);                        \
    g.Write(GXInternal::kCommandBytes)
// A call that only sets state: in a plain run its bytes are tallied and nothing else is done; else it goes the
// long way, a lambda whose captures are put together on that way only.
#define GX_QUICK(bytes) \
    if (__builtin_expect(GXInternal::Tallied(bytes), 1)) return

namespace GXInternal {

// Every command's bytes in the FIFO.
const uint32_t kCommandBytes = 8;

template <typename Body>
__attribute__((noinline)) void LongWay(Body body) {
    body();
}

// A vertex is complete after its last described attribute: the last texture coordinate when there is one,
// else the colour when there is one, else the position.
inline void Attr(GX& g, GXAttr attr, uint32_t bytes) {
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

// A call that only records (it changes nothing of the processor's or only the caller's object): the lock
// is taken only while a recording keeps calls, so other threads (loaders, the mixer) never wait for it.
__attribute__((noinline)) inline void RecordObjectCall(const char* name) {
    GX_LOCK;
    G().Call(name);
}
inline void ObjectCall(const char* name) {
    if (G().recording.load(std::memory_order_relaxed)) RecordObjectCall(name);
}

}  // namespace GXInternal

// (A macro: the body's captures are put together on the long way only.)
#define StateCall(name, ...)                                                             \
    do {                                                                                 \
        if (__builtin_expect(GXInternal::Tallied(GXInternal::kCommandBytes), 1)) return; \
        GXInternal::StateCallKept(name, __VA_ARGS__);                                    \
    } while (0)
