#pragma once
// What the graphics processor stand-in records of the calls while a test asks (GXHost::Reset, SetRecording):
// their names, the primitives with their state, the copies and the draw-sync tokens the processor passed, each
// up to its bound.
#include <atomic>
#include <cstdint>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/HostMemory.h"

namespace GXInternal {

// The recording; a call keeps nothing of it while `recording` is off.
struct GXRecording {
    std::atomic<bool> recording{false};  // read without the lock by the calls that only record
    Host::HostVector<const char*> calls;
    Host::HostVector<GXHost::Primitive> primitives;
    Host::HostVector<GXHost::DisplayCopy> copies;
    Host::HostVector<GXHost::TexCopy> texCopies;
    Host::HostVector<uint16_t> passedTokens;

    void Call(const char* name) {
        if (recording && calls.size() < GXHost::kMaxRecorded) calls.push_back(name);
    }
};

}  // namespace GXInternal
