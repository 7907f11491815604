#pragma once
// A block of host memory for an allocator under test, aligned to a pool page.
#include <cstdint>
#include <cstdlib>

#include "Core/CrossPlat/Memory/AsanPoison.h"
#include "Core/CrossPlat/Util/Types.h"

class LocalArena {
public:
    explicit LocalArena(u32 size)
        : size_(size), base_(static_cast<u8*>(std::aligned_alloc(8192, (size + 8191) / 8192 * 8192))) {}
    ~LocalArena() {
        QZ_MEMORY_UNPOISON(base_, size_);  // the allocators poison what they do not hand out
        std::free(base_);
    }
    LocalArena(const LocalArena&) = delete;
    LocalArena& operator=(const LocalArena&) = delete;

    u8* Base() const { return base_; }
    u32 Size() const { return size_; }

private:
    u32 size_;
    u8* base_;
};

inline std::uintptr_t Addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
