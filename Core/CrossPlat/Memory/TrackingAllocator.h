#pragma once
#include "Core/CrossPlat/Memory/IAllocator.h"

namespace QZCore {
namespace Memory {

// An allocator that reports itself when it is destroyed while memory is still handed out from it.
template <class T>
class TrackingAllocator : public T {
public:
    TrackingAllocator(const char* name, void* base, u32 size) : T(name, base, size) {}
    ~TrackingAllocator() override {
        if (this->GetAllocatedMemory() != 0) this->Report();
    }
};

}  // namespace Memory
}  // namespace QZCore
