#pragma once
#include "Core/CrossPlat/Memory/Policy.h"

namespace QZCore {
namespace Memory {

// Global new and delete serve from this policy once it is set; before that (and after it is cleared
// again) they use the C library's allocator, which is what the runtime and the test framework get
// before start-up.
void SetOperatorNewPolicy(const Policy* policy);
const Policy* GetOperatorNewPolicy();

// Address ranges whose blocks belong to the engine's allocators (the console's arenas). Global delete
// frees a block inside one through its allocator and any other block through the C library. A block of
// a range whose allocators have all been taken down (after the memory shutdown) is dropped.
void AddEngineMemoryRange(const void* begin, const void* end);
bool IsEngineMemory(const void* p);

// Start-up self-test: global new, new[] and delete go through the Normal policy. Every failed check is
// fatal. Called by the platform layer once the policies exist.
void VerifyOperatorNewOverride();

}  // namespace Memory
}  // namespace QZCore
