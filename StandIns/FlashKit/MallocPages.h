#pragma once
// Pages for the kit's heaps from the host's malloc: for the host programs (tools, benchmarks) that start the kit
// outside the game, whose pages come from the console's memory.
#include <cstdlib>

#include "FlashKit/GMemory.h"

class MallocPages : public GSysAllocPaged {
public:
    void GetInfo(Info* info) const override {
        info->MinAlign = 16;
        info->Granularity = 0x20000;
    }
    void* Alloc(UPInt size, UPInt) override { return std::malloc(size); }
    bool Free(void* p, UPInt, UPInt) override {
        std::free(p);
        return true;
    }
};
