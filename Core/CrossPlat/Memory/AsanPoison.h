#pragma once
// Under AddressSanitizer the heaps and the pool mark every byte they have not handed out as poisoned, so
// a read or write past the requested size of a block, or into a freed block, is reported like any other
// heap error. The allocators' own bookkeeping is not instrumented.
// GCC says so with __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QZ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(QZ_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define QZ_MEMORY_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QZ_MEMORY_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#define QZ_MEMORY_BOOKKEEPING __attribute__((no_sanitize("address")))
#else
#define QZ_MEMORY_POISON(p, n) ((void)(p), (void)(n))
#define QZ_MEMORY_UNPOISON(p, n) ((void)(p), (void)(n))
#define QZ_MEMORY_BOOKKEEPING
#endif
