#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Thread {
class Mutex;
}
namespace Memory {

class IAllocator;

// The list every registered allocator sits on (through the node fields of IAllocator).
struct IntrusiveList {
    IAllocator* firstNode_;
    IAllocator* lastNode_;
    u32 numNodes_;
};

// One allocator over one address range. Sizes and counts are 32-bit, as on the console.
class IAllocator {
public:
    enum Flags {
        NORMAL = 0,
        REVERSE = 1,  // take the block from the top of a heap instead of the bottom
    };

    IAllocator() : next_(nullptr), prev_(nullptr), list_(nullptr) {}
    virtual ~IAllocator() {}
    IAllocator(const IAllocator&) = delete;
    IAllocator& operator=(const IAllocator&) = delete;

    virtual Thread::Mutex* GetMutex() const = 0;
    // At least size bytes aligned to alignment (0: no demand), or null.
    virtual void* Alloc(u32 size, Flags flags, u32 alignment) = 0;
    virtual void Free(void* p) = 0;
    virtual bool IsOwner(const void* p) const = 0;
    virtual u32 GetAvailableMemory() const = 0;
    // Bytes handed out, counted in the allocator's own block sizes.
    virtual u32 GetAllocatedMemory() const = 0;
    virtual u32 GetMaxAllocatedMemory() const = 0;
    virtual const char* GetName() const = 0;
    // Writes one line of usage through the memory report writer.
    virtual void Report() const = 0;
    // The largest request that could be served right now (used by the memory report).
    virtual u32 GetLargestFreeBlock() const = 0;
    // The first address of the managed range (used to tell carved-out allocators from their hosts).
    virtual const void* GetRangeStart() const = 0;

    IAllocator* GetNextNode() const { return next_; }
    bool IsRegistered() const { return list_ != nullptr; }

protected:
    // Implementations tell every change of GetAllocatedMemory, under their own lock: the registered
    // allocators that own their memory outright add up to the arenas' use (Policy::GetArenaUse).
    void NoteUseChange(s64 delta);

private:
    friend class Policy;
    IAllocator* next_;
    IAllocator* prev_;
    IntrusiveList* list_;
    bool carvedOut_ = false;  // lives inside another registered allocator's range
};

inline IAllocator::Flags operator|(IAllocator::Flags a, IAllocator::Flags b) {
    return static_cast<IAllocator::Flags>(static_cast<u32>(a) | static_cast<u32>(b));
}

// Where allocator reports go; by default the host's standard error. Never allocates.
typedef void (*ReportWriter)(const char* line);
void SetReportWriter(ReportWriter writer);
void WriteReportLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Memory
}  // namespace QZCore
