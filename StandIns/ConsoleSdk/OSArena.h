#pragma once
// Stand-in for the console's memory arenas: the free parts of the first memory (MEM1, 24 MiB) and the
// second memory (MEM2, 64 MiB) that the game may claim. Each arena is one host block of the console's
// size, reserved on first use; only the pages the game touches take host memory.
#include <cstdint>

extern "C" {

void* OSGetMEM1ArenaLo(void);
void* OSGetMEM1ArenaHi(void);
void* OSGetMEM2ArenaLo(void);
void* OSGetMEM2ArenaHi(void);
void OSSetMEM1ArenaLo(void* newLo);
void OSSetMEM1ArenaHi(void* newHi);
void OSSetMEM2ArenaLo(void* newLo);
void OSSetMEM2ArenaHi(void* newHi);

// The second memory's size as the console reports it: 64 MiB on a retail console, 128 MiB on a
// development console.
uint32_t OSGetConsoleSimulatedMem2Size(void);

// The console's physical addresses: the first memory from 0, the second from 0x10000000. Only the arenas'
// memory has one (the DSP and the other devices read nothing else); any other address is fatal.
uint32_t OSCachedToPhysical(const void* address);
void* OSPhysicalToCached(uint32_t physical);

}  // extern "C"

namespace Host {

const uint32_t kMem1ArenaSize = 24u << 20;
const uint32_t kRetailMem2Size = 64u << 20;
const uint32_t kDevelopmentMem2Size = 128u << 20;

// Chooses the console the stand-in plays (64 or 128 MiB of second memory) and resets the second arena
// to span it (both arenas return to power-on).
void SetConsoleSimulatedMem2Size(uint32_t bytes);
// The host memory of the physical range [physical, physical + bytes), or null when the range is not all
// in one arena.
void* PhysicalRange(uint32_t physical, uint32_t bytes);
// Gives both arenas their whole blocks back, as at power-on (the memory set-up claims them for good).
void ResetArenas();

}  // namespace Host
