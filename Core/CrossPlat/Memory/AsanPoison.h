#pragma once
// Under AddressSanitizer the heaps and the pool mark every byte they have not handed out as poisoned, so
// a read or write past the requested size of a block, or into a freed block, is reported like any other
// heap error. The allocators' own bookkeeping is not instrumented.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QZ_MEMORY_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QZ_MEMORY_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#define QZ_MEMORY_BOOKKEEPING __attribute__((no_sanitize("address")))
#else
#define QZ_MEMORY_POISON(p, n) ((void)(p), (void)(n))
#define QZ_MEMORY_UNPOISON(p, n) ((void)(p), (void)(n))
#define QZ_MEMORY_BOOKKEEPING
#endif
