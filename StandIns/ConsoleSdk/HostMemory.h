#pragma once
// Memory of the stand-ins themselves: the host C library's heap, never the game's arenas. Once the game's
// memory is set up, the global new serves its heaps, so a stand-in's own buffers and records use these
// containers: the game's memory report then shows the game alone.
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <new>
#include <vector>

namespace Host {

template <class T>
struct HostAllocator {
    typedef T value_type;

    HostAllocator() = default;
    template <class U>
    HostAllocator(const HostAllocator<U>&) {}

    T* allocate(std::size_t n) {
        void* p = std::malloc(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }

    template <class U>
    bool operator==(const HostAllocator<U>&) const {
        return true;
    }
    template <class U>
    bool operator!=(const HostAllocator<U>&) const {
        return false;
    }
};

template <class T>
using HostVector = std::vector<T, HostAllocator<T>>;
template <class T>
using HostDeque = std::deque<T, HostAllocator<T>>;

// The one object of type T a stand-in keeps for the whole process: built on first use in static storage, never
// on the heap (whose blocks may belong to the game's memory, which a test may lay out again) and never destroyed
// (threads may still use it while the process exits).
template <class T>
T& ProcessObject() {
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* object = new (storage) T();
    return *object;
}

}  // namespace Host
