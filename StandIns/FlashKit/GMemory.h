#pragma once
// Flash player kit stand-in: the kit's memory system. GSystem::Init starts it on a page allocator that the
// program installs; every kit object (movies, views, states, textures of a renderer made by the kit, their
// data) then comes from the kit's heaps, which take whole pages from that allocator and carve them up
// themselves, as the console's kit does: the global heap, and heaps made inside it (each movie has one, with
// a limit). Kit objects are reference counted.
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
    // How a heap takes memory from its allocator. Limit bounds the heap's footprint (0: none).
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
        UPInt Pages;        // pages of small blocks it took
        UPInt PageBytes;    // their bytes
        UPInt DirectBytes;  // large blocks, each taken on its own
        UPInt UsedBytes;    // handed out and not given back (small blocks at their size class)
        UPInt LiveBlocks;
        UPInt PeakUsedBytes;
        // Bytes taken from the page allocator for this heap and the heaps inside it: pages and large blocks,
        // with their bookkeeping. The limit bounds it.
        UPInt Footprint;
        UPInt PeakFootprint;
        UPInt OverLimitBlocks;  // blocks served although they took the footprint past the limit
    };

    enum MemReportType { MemReportBrief = 0, MemReportSummary = 1, MemReportMedium = 2, MemReportFull = 3 };

    virtual ~GMemoryHeap() {}
    // Null when the heap cannot serve the block, or when the block would take its footprint (or that of a heap
    // it lies in) past the limit.
    virtual void* Alloc(UPInt size, UPInt align = 0) = 0;
    virtual void Free(void* p) = 0;
    virtual Stats GetStats() const = 0;
    virtual const HeapDesc& GetDesc() const = 0;
    // Writes a report of the heap into `buffer`.
    virtual void MemReport(GStringBuffer& buffer, MemReportType type) const = 0;

    // A heap inside this one: what it takes counts in this heap's footprint too, and desc.Limit bounds its
    // own. The caller holds one reference. The name (63 characters kept) shows in reports and messages.
    virtual GMemoryHeap* CreateHeap(const char* name, const HeapDesc& desc) = 0;
    virtual void AddRef() = 0;
    // A heap made by CreateHeap goes once its last reference is given back and its last block freed, in
    // whichever order: a block that outlives its owner keeps the heap alive.
    virtual void Release() = 0;
    virtual const char* GetName() const = 0;
    virtual GMemoryHeap* GetParentHeap() const = 0;
    // Whether one block of `size` bytes can be had now without passing a limit.
    virtual bool HasRoom(UPInt size) const = 0;
    // How far the footprint may still grow before a limit (of this heap or one it lies in); the largest value
    // when there is none.
    virtual UPInt GetRoom() const = 0;
};

class GMemory {
public:
    // The kit's global heap; null while the system is not started.
    static GMemoryHeap* GetGlobalHeap();
    // The heap this thread's kit allocations come from: the global heap unless a GHeapScope names another.
    static GMemoryHeap* GetCurrentHeap();
    // The heap a block of the kit came from.
    static GMemoryHeap* GetHeapByAddress(const void* p);
    // From the current heap; the system must be started. The kit's own structures come from these and are
    // never left half made: a heap with a limit serves them even past it and counts them (OverLimitBlocks).
    // Code that can refuse what a file asks for asks first (HasRoom, GetRoom) or uses TryAlloc.
    static void* Alloc(UPInt size);
    static void* AllocAligned(UPInt size, UPInt align);
    // From the current heap within its limits; null when it cannot.
    static void* TryAlloc(UPInt size, UPInt align = 16);
    // Back to the heap the block came from, whichever heap is current.
    static void Free(void* p);
};

// While it lives, this thread's kit allocations come from `heap` (the global heap when null); scopes nest.
class GHeapScope {
public:
    explicit GHeapScope(GMemoryHeap* heap);
    ~GHeapScope();
    GHeapScope(const GHeapScope&) = delete;
    GHeapScope& operator=(const GHeapScope&) = delete;

private:
    GMemoryHeap* saved_;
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

// Standard containers on the kit's heaps: a container grows in the current heap; a block goes back to its own.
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
