#pragma once
// Flash player kit stand-in: the kit's memory system. GSystem::Init starts it on a page allocator that the
// program installs; every kit object (movies, views, states, textures of a renderer made by the kit, their
// data) then comes from the kit's global heap, which takes whole pages from that allocator and carves
// them up itself, as the console's kit does. Kit objects are reference counted.
#include <atomic>
#include <limits>
#include <new>
#include <string>

#include "FlashKit/GTypes.h"

class GHeapMemVisitor;
class GHeapSegVisitor;

// The base of page allocators.
class GSysAllocBase {
public:
    virtual ~GSysAllocBase() {}
    // The kit's hooks when its heap engine starts and stops on this allocator.
    virtual bool initHeapEngine(const void* heapDesc);
    virtual void shutdownHeapEngine();
};

// A page allocator: hands out whole pages, which the kit's heaps divide themselves.
class GSysAllocPaged : public GSysAllocBase {
public:
    struct Info {
        UPInt MinAlign;            // the alignment every page has at least
        UPInt MaxAlign;            // the largest alignment the allocator can give (0: any)
        UPInt Granularity;         // pages are requested in multiples of this
        UPInt SysDirectThreshold;  // blocks of this size and above go straight to the allocator (0: none)
        UPInt MaxHeapGranularity;  // 0: no limit
        bool HasRealloc;
    };

    ~GSysAllocPaged() override {}
    bool initHeapEngine(const void* heapDesc) override;
    void shutdownHeapEngine() override;
    // Fills what the allocator promises; the fields it leaves alone keep the kit's defaults.
    virtual void GetInfo(Info* i) const = 0;
    virtual void* Alloc(UPInt size, UPInt alignment) = 0;
    virtual bool Free(void* ptr, UPInt size, UPInt alignment) = 0;
    virtual bool ReallocInPlace(void* oldPtr, UPInt oldSize, UPInt newSize, UPInt alignment);
    virtual void* AllocSysDirect(UPInt size, UPInt alignment, UPInt* actualSize, UPInt* actualAlign);
    virtual bool FreeSysDirect(void* ptr, UPInt size, UPInt alignment);
    virtual UPInt GetBase() const;
    virtual UPInt GetSize() const;
    virtual UPInt GetFootprint() const;
    virtual UPInt GetUsedSpace() const;
    virtual void VisitMem(GHeapMemVisitor* visitor) const;
    virtual void VisitSegments(GHeapSegVisitor* visitor, UInt catSeg, UInt catUnused) const;
};

// A growable text the kit writes reports into.
class GStringBuffer {
public:
    GStringBuffer() {}
    void Clear() { text_.clear(); }
    void AppendString(const char* s) { text_ += s; }
    const char* ToCStr() const { return text_.c_str(); }
    UPInt GetSize() const { return text_.size(); }

private:
    std::string text_;
};

class GMemoryHeap {
public:
    // How a heap takes memory from its allocator.
    struct HeapDesc {
        UInt Flags;
        UPInt MinAlign;
        UPInt Granularity;
        UPInt Reserve;
        UPInt Threshold;
        UPInt Limit;
        UPInt HeapId;
        UPInt Arena;
        HeapDesc(UInt flags = 0, UPInt minAlign = 16, UPInt granularity = 8 * 1024, UPInt reserve = 8 * 1024,
                 UPInt threshold = std::numeric_limits<UPInt>::max(), UPInt limit = 0, UPInt heapId = 0,
                 UPInt arena = 0)
            : Flags(flags),
              MinAlign(minAlign),
              Granularity(granularity),
              Reserve(reserve),
              Threshold(threshold),
              Limit(limit),
              HeapId(heapId),
              Arena(arena) {}
    };

    // What the heap holds.
    struct Stats {
        UPInt Pages;        // pages taken from the allocator
        UPInt PageBytes;    // their bytes
        UPInt DirectBytes;  // large blocks taken straight from the allocator
        UPInt UsedBytes;    // handed out and not given back
        UPInt LiveBlocks;
        UPInt PeakUsedBytes;
    };

    enum MemReportType { MemReportBrief = 0, MemReportSummary = 1, MemReportMedium = 2, MemReportFull = 3 };

    virtual ~GMemoryHeap() {}
    virtual void* Alloc(UPInt size, UPInt align = 0) = 0;
    virtual void Free(void* p) = 0;
    virtual Stats GetStats() const = 0;
    virtual const HeapDesc& GetDesc() const = 0;
    // Writes a report of the heap into `buffer`.
    virtual void MemReport(GStringBuffer& buffer, MemReportType type) const = 0;
};

class GMemory {
public:
    // The kit's global heap; null while the system is not started.
    static GMemoryHeap* GetGlobalHeap();
    // From the global heap; the system must be started.
    static void* Alloc(UPInt size);
    static void* AllocAligned(UPInt size, UPInt align);
    static void Free(void* p);
};

// The kit's system: the memory system and the kit-wide services. One at a time.
class GSystem {
public:
    GSystem() {}
    GSystem(const GMemoryHeap::HeapDesc& desc, GSysAllocBase* allocator) { Init(desc, allocator); }
    ~GSystem() {}
    // Starts the global heap on `allocator` (a GSysAllocPaged), which must outlive Destroy.
    static void Init(const GMemoryHeap::HeapDesc& desc, GSysAllocBase* allocator);
    // Ends the kit: every page goes back to the allocator.
    static void Destroy();
    static bool IsInitialized();
};

// Objects of the kit's class families come from its global heap.
class GNewOverrideBase {
public:
    static void* operator new(std::size_t size) { return GMemory::Alloc(size); }
    static void operator delete(void* p) { GMemory::Free(p); }
    static void* operator new(std::size_t, void* place) { return place; }
    static void operator delete(void*, void*) {}
};

// Reference counted kit objects: created with one reference, deleted when the last one goes.
class GRefCountBase : public GNewOverrideBase {
public:
    GRefCountBase() : RefCount(1) {}
    virtual ~GRefCountBase() {}
    GRefCountBase(const GRefCountBase&) = delete;
    GRefCountBase& operator=(const GRefCountBase&) = delete;

    void AddRef() const { RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const {
        if (RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    // Adds a reference unless the object is already being destroyed (its count is 0).
    bool AddRef_NotZero() const;
    SInt GetRefCount() const { return RefCount.load(std::memory_order_acquire); }

protected:
    mutable std::atomic<SInt> RefCount;
};

// A counted reference.
template <class C>
class GPtr {
public:
    GPtr() : p_(nullptr) {}
    GPtr(C* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    GPtr(const GPtr& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    ~GPtr() {
        if (p_) p_->Release();
    }
    GPtr& operator=(const GPtr& o) {
        if (o.p_) o.p_->AddRef();
        if (p_) p_->Release();
        p_ = o.p_;
        return *this;
    }
    GPtr& operator=(C* p) {
        if (p) p->AddRef();
        if (p_) p_->Release();
        p_ = p;
        return *this;
    }
    // Takes over a reference the caller holds.
    void Attach(C* p) {
        if (p_) p_->Release();
        p_ = p;
    }
    C* GetPtr() const { return p_; }
    C* operator->() const { return p_; }
    C& operator*() const { return *p_; }
    operator C*() const { return p_; }

private:
    C* p_;
};

// Standard containers on the kit's global heap.
template <class T>
struct GHeapAllocator {
    typedef T value_type;
    GHeapAllocator() = default;
    template <class U>
    GHeapAllocator(const GHeapAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(GMemory::Alloc(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) { GMemory::Free(p); }
    template <class U>
    bool operator==(const GHeapAllocator<U>&) const {
        return true;
    }
    template <class U>
    bool operator!=(const GHeapAllocator<U>&) const {
        return false;
    }
};
typedef std::basic_string<char, std::char_traits<char>, GHeapAllocator<char>> GString;
