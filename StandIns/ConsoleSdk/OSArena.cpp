#include "ConsoleSdk/OSArena.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

struct Arena {
    char* block;
    char* lo;
    char* hi;
};

// Where the two memories sit in the console's physical address space.
const uint32_t kMem1Physical = 0x00000000u;  // (the first memory starts at 0)
const uint32_t kMem2Physical = 0x10000000u;

std::once_flag gOnce;
Arena gMem1;
Arena gMem2;
uint32_t gMem2Size = Host::kRetailMem2Size;

char* Reserve(uint32_t size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        std::fprintf(stderr, "Console memory: cannot reserve %u bytes\n", size);
        std::exit(1);
    }
    return static_cast<char*>(p);
}

void Reset() {
    gMem1.lo = gMem1.block;
    gMem1.hi = gMem1.block + Host::kMem1ArenaSize;
    gMem2.lo = gMem2.block;
    gMem2.hi = gMem2.block + gMem2Size;
}

void EnsureArenas() {
    std::call_once(gOnce, [] {
        gMem1.block = Reserve(Host::kMem1ArenaSize);
        // The second block is reserved for the largest console so the simulated size can change.
        gMem2.block = Reserve(Host::kDevelopmentMem2Size);
        Reset();
    });
}

}  // namespace

extern "C" {

void* OSGetMEM1ArenaLo(void) {
    EnsureArenas();
    return gMem1.lo;
}
void* OSGetMEM1ArenaHi(void) {
    EnsureArenas();
    return gMem1.hi;
}
void* OSGetMEM2ArenaLo(void) {
    EnsureArenas();
    return gMem2.lo;
}
void* OSGetMEM2ArenaHi(void) {
    EnsureArenas();
    return gMem2.hi;
}
void OSSetMEM1ArenaLo(void* newLo) {
    EnsureArenas();
    gMem1.lo = static_cast<char*>(newLo);
}
void OSSetMEM1ArenaHi(void* newHi) {
    EnsureArenas();
    gMem1.hi = static_cast<char*>(newHi);
}
void OSSetMEM2ArenaLo(void* newLo) {
    EnsureArenas();
    gMem2.lo = static_cast<char*>(newLo);
}
void OSSetMEM2ArenaHi(void* newHi) {
    EnsureArenas();
    gMem2.hi = static_cast<char*>(newHi);
}

uint32_t OSGetConsoleSimulatedMem2Size(void) { return gMem2Size; }

uint32_t OSCachedToPhysical(const void* address) {
    EnsureArenas();
    const char* p = static_cast<const char*>(address);
    if (p >= gMem1.block && p < gMem1.block + Host::kMem1ArenaSize) {
        return kMem1Physical + static_cast<uint32_t>(p - gMem1.block);
    }
    if (p >= gMem2.block && p < gMem2.block + Host::kDevelopmentMem2Size) {
        return kMem2Physical + static_cast<uint32_t>(p - gMem2.block);
    }
    std::fprintf(stderr, "OSCachedToPhysical: %p is not console memory\n", address);
    std::fflush(stderr);
    std::_Exit(1);
}

void* OSPhysicalToCached(uint32_t physical) {
    void* p = Host::PhysicalRange(physical, 1);
    if (!p) {
        std::fprintf(stderr, "OSPhysicalToCached: 0x%08x is not console memory\n", physical);
        std::fflush(stderr);
        std::_Exit(1);
    }
    return p;
}

}  // extern "C"

namespace Host {

void* PhysicalRange(uint32_t physical, uint32_t bytes) {
    EnsureArenas();
    const uint64_t start = physical, end = static_cast<uint64_t>(physical) + bytes;
    if (end <= kMem1Physical + kMem1ArenaSize) return gMem1.block + (start - kMem1Physical);
    if (start >= kMem2Physical && end <= kMem2Physical + kDevelopmentMem2Size) {
        return gMem2.block + (start - kMem2Physical);
    }
    return nullptr;
}

void SetConsoleSimulatedMem2Size(uint32_t bytes) {
    EnsureArenas();
    gMem2Size = bytes > kDevelopmentMem2Size ? kDevelopmentMem2Size : bytes;
    Reset();
}

void ResetArenas() {
    EnsureArenas();
    Reset();
}

}  // namespace Host
