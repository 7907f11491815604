#include "FlashKit/GMemory.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

// The kit's heaps. A heap hands out blocks of up to kMaxSmall bytes (header included) from free lists of
// 16-byte size classes carved out of pages of its own, and larger blocks each in an allocation of its own.
// Every page and every large block comes straight from the page allocator installed at start-up, and goes
// back to it when freed (a large block) or when its heap ends (a page). What a heap takes from the allocator
// is its footprint; it counts in the footprint of every heap the heap lies in too, and each limit on the way
// bounds it. Each block carries a 16-byte header in front of it naming its heap, so a block goes back to its
// own heap from wherever it is freed.

bool GSysAllocBase::initHeapEngine(const void*) { return true; }
void GSysAllocBase::shutdownHeapEngine() {}
bool GSysAllocPaged::initHeapEngine(const void*) { return true; }
void GSysAllocPaged::shutdownHeapEngine() {}
bool GSysAllocPaged::ReallocInPlace(void*, UPInt, UPInt, UPInt) { return false; }
void* GSysAllocPaged::AllocSysDirect(UPInt, UPInt, UPInt*, UPInt*) { return nullptr; }
bool GSysAllocPaged::FreeSysDirect(void*, UPInt, UPInt) { return false; }
UPInt GSysAllocPaged::GetBase() const { return 0; }
UPInt GSysAllocPaged::GetSize() const { return 0; }
UPInt GSysAllocPaged::GetFootprint() const { return 0; }
UPInt GSysAllocPaged::GetUsedSpace() const { return 0; }
void GSysAllocPaged::VisitMem(GHeapMemVisitor*) const {}
void GSysAllocPaged::VisitSegments(GHeapSegVisitor*, UInt, UInt) const {}

bool GRefCountBase::AddRef_NotZero() const {
    SInt count = RefCount.load(std::memory_order_relaxed);
    while (count != 0)
        if (RefCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) return true;
    return false;
}

namespace {

const UPInt kHeader = 16;
const UPInt kMaxAlign = 256;
const UPInt kClassStep = 16;
const UPInt kMaxSmall = 4096;
const UPInt kClasses = kMaxSmall / kClassStep;
const UPInt kMaxBlock = UPInt(1) << 40;  // beyond any page allocator: refused before the sums below can wrap
const UInt32 kSmallMagic = 0x47465848u;  // "GFXH"
const UInt32 kLargeMagic = 0x4746584Cu;  // "GFXL"

class KitHeap;

struct BlockHeader {
    UInt32 magic;
    UInt32 info;  // a small block: its size class; a large one: the distance back to its LargeBlock record
    KitHeap* heap;
};
static_assert(sizeof(BlockHeader) == kHeader, "block header is 16 bytes");

struct FreeBlock {
    FreeBlock* next;
};

// At the start of each page of small blocks: the heap's list of its pages.
struct PageHead {
    PageHead* next;
    void* base;  // what the allocator gave
};
static_assert(sizeof(PageHead) == 16, "blocks follow the page head on 16 bytes");

// In front of each large block: the heap's list of its large blocks.
struct LargeBlock {
    LargeBlock* prev;
    LargeBlock* next;
    void* base;   // what the allocator gave
    UPInt bytes;  // how much it gave
    UPInt size;   // what was asked for
    UPInt pad;
};
static_assert(sizeof(LargeBlock) % 16 == 0, "the header follows the record on 16 bytes");

UPInt AlignUp(UPInt v, UPInt a) { return (v + a - 1) & ~(a - 1); }

// What the allocator is asked for a large block of `size` bytes on `align`.
UPInt LargeBytes(UPInt size, UPInt align) {
    const UPInt step = align > 16 ? align : 16;
    return 15 + sizeof(LargeBlock) + kHeader + size + (step - 16);
}

// Footprints, limits and the list of heaps made inside others, for every heap at once.
std::mutex gAccountMutex;
KitHeap* gHeap = nullptr;
thread_local GMemoryHeap* tCurrentHeap = nullptr;

class KitHeap : public GMemoryHeap {
public:
    KitHeap(const char* name, const HeapDesc& desc, GSysAllocPaged* allocator, KitHeap* parent)
        : desc_(desc), allocator_(allocator), parent_(parent) {
        std::snprintf(name_, sizeof(name_), "%s", name ? name : "");
        GSysAllocPaged::Info info = {16, 0, 0x1000, 0, 0, false};
        allocator_->GetInfo(&info);
        // The global heap takes pages at the allocator's granularity; a heap inside it at its own.
        pageSize_ = parent ? desc.Granularity : (info.Granularity > desc.Granularity ? info.Granularity : desc.Granularity);
        if (pageSize_ < 2 * kMaxSmall) pageSize_ = 2 * kMaxSmall;
        pageAlign_ = info.MinAlign;
        std::memset(freeLists_, 0, sizeof(freeLists_));
        std::memset(&stats_, 0, sizeof(stats_));
    }

    ~KitHeap() override { ReturnEverything(); }

    // ---- Blocks ----

    void* Take(UPInt size, UPInt align, bool pastLimit) {
        if (align < 16) align = 16;
        if (align > kMaxAlign || (align & (align - 1)) != 0 || size > kMaxBlock) return nullptr;
        if (size == 0) size = 1;
        std::lock_guard<std::mutex> lock(mutex_);
        BlockHeader* h;
        if (size + kHeader > kMaxSmall || align > kHeader) {
            // A block asked for on a larger power of two (textures want 32) comes this way too, with room to
            // put its start there.
            const UPInt bytes = LargeBytes(size, align);
            void* base = TakePages(bytes, 16, pastLimit);
            if (!base) return nullptr;
            LargeBlock* lb = reinterpret_cast<LargeBlock*>(AlignUp(reinterpret_cast<UPInt>(base), 16));
            lb->base = base;
            lb->bytes = bytes;
            lb->size = size;
            lb->prev = nullptr;
            lb->next = large_;
            if (large_) large_->prev = lb;
            large_ = lb;
            const UPInt user = AlignUp(reinterpret_cast<UPInt>(lb + 1) + kHeader, align);
            h = reinterpret_cast<BlockHeader*>(user - kHeader);
            h->magic = kLargeMagic;
            h->info = UInt32(reinterpret_cast<char*>(h) - reinterpret_cast<char*>(lb));
            stats_.DirectBytes += bytes;
            stats_.UsedBytes += size;
        } else {
            const UInt32 cls = UInt32((size + kHeader + kClassStep - 1) / kClassStep - 1);
            if (!freeLists_[cls] && !Refill(cls, pastLimit)) return nullptr;
            FreeBlock* b = freeLists_[cls];
            freeLists_[cls] = b->next;
            h = reinterpret_cast<BlockHeader*>(b);
            h->magic = kSmallMagic;
            h->info = cls;
            stats_.UsedBytes += ClassBytes(cls);
        }
        h->heap = this;
        stats_.LiveBlocks++;
        if (stats_.UsedBytes > stats_.PeakUsedBytes) stats_.PeakUsedBytes = stats_.UsedBytes;
        return reinterpret_cast<char*>(h) + kHeader;
    }

    void Give(BlockHeader* h) {
        bool ends;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (h->magic == kLargeMagic) {
                LargeBlock* lb = reinterpret_cast<LargeBlock*>(reinterpret_cast<char*>(h) - h->info);
                h->magic = 0;
                if (lb->prev) lb->prev->next = lb->next;
                else large_ = lb->next;
                if (lb->next) lb->next->prev = lb->prev;
                stats_.DirectBytes -= lb->bytes;
                stats_.UsedBytes -= lb->size;
                Unreserve(lb->bytes);
                allocator_->Free(lb->base, lb->bytes, 16);
            } else {
                // The free-list link overwrites the header: its size class is read first.
                const UInt32 cls = h->info;
                h->magic = 0;
                stats_.UsedBytes -= ClassBytes(cls);
                FreeBlock* b = reinterpret_cast<FreeBlock*>(h);
                b->next = freeLists_[cls];
                freeLists_[cls] = b;
            }
            stats_.LiveBlocks--;
            ends = parent_ && refs_ == 0 && stats_.LiveBlocks == 0;
        }
        if (ends) End();
    }

    // ---- GMemoryHeap ----

    void* Alloc(UPInt size, UPInt align) override { return Take(size, align, false); }

    void Free(void* p) override {
        if (!p) return;
        BlockHeader* h = HeaderOf(p);
        if (h->heap != this) {
            std::fprintf(stderr, "Flash kit heap '%s': freeing a block of another heap (%p)\n", name_, p);
            std::abort();
        }
        Give(h);
    }

    Stats GetStats() const override {
        Stats s;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            s = stats_;
        }
        std::lock_guard<std::mutex> lock(gAccountMutex);
        s.Footprint = footprint_;
        s.PeakFootprint = peakFootprint_;
        s.OverLimitBlocks = overLimit_;
        return s;
    }
    const HeapDesc& GetDesc() const override { return desc_; }

    void MemReport(GStringBuffer& buffer, MemReportType) const override {
        Stats s = GetStats();
        char line[320];
        std::snprintf(line, sizeof(line),
                      "Flash kit heap '%s': %zu pages (%zu bytes), %zu bytes in large blocks, %zu bytes in %zu "
                      "blocks used (peak %zu); footprint %zu bytes (peak %zu, limit %zu)\n",
                      name_, size_t(s.Pages), size_t(s.PageBytes), size_t(s.DirectBytes), size_t(s.UsedBytes),
                      size_t(s.LiveBlocks), size_t(s.PeakUsedBytes), size_t(s.Footprint), size_t(s.PeakFootprint),
                      size_t(desc_.Limit));
        buffer.AppendString(line);
    }

    GMemoryHeap* CreateHeap(const char* name, const HeapDesc& desc) override;

    void AddRef() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++refs_;
    }

    void Release() override {
        if (!parent_) return;  // the global heap ends with the system
        bool ends;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --refs_;
            ends = refs_ == 0 && stats_.LiveBlocks == 0;
        }
        if (ends) End();
    }

    const char* GetName() const override { return name_; }
    GMemoryHeap* GetParentHeap() const override { return parent_; }

    bool HasRoom(UPInt size) const override {
        if (size > kMaxBlock) return false;
        UPInt cost;
        if (size + kHeader > kMaxSmall) {
            cost = LargeBytes(size, 16);
        } else {
            std::lock_guard<std::mutex> lock(mutex_);
            const UInt32 cls = UInt32((size + kHeader + kClassStep - 1) / kClassStep - 1);
            if (freeLists_[cls]) return true;
            cost = pageSize_;
        }
        return cost <= GetRoom();
    }

    UPInt GetRoom() const override {
        std::lock_guard<std::mutex> lock(gAccountMutex);
        UPInt room = ~UPInt(0);
        for (const KitHeap* h = this; h; h = h->parent_) {
            if (h->desc_.Limit == 0) continue;
            const UPInt left = h->footprint_ < h->desc_.Limit ? h->desc_.Limit - h->footprint_ : 0;
            if (left < room) room = left;
        }
        return room;
    }

    static BlockHeader* HeaderOf(const void* p) {
        BlockHeader* h = reinterpret_cast<BlockHeader*>(static_cast<char*>(const_cast<void*>(p)) - kHeader);
        if (h->magic != kSmallMagic && h->magic != kLargeMagic) {
            std::fprintf(stderr, "Flash kit heap: freeing a block it does not own (%p)\n", p);
            std::abort();
        }
        return h;
    }

    // Every page and large block back to the allocator (the heap's end, or the system's).
    void ReturnEverything() {
        while (pages_) {
            PageHead* next = pages_->next;
            Unreserve(pageSize_);
            allocator_->Free(pages_->base, pageSize_, pageAlign_);
            pages_ = next;
        }
        while (large_) {
            LargeBlock* next = large_->next;
            Unreserve(large_->bytes);
            allocator_->Free(large_->base, large_->bytes, 16);
            large_ = next;
        }
        std::memset(freeLists_, 0, sizeof(freeLists_));
    }

    // The heaps made inside others, for the system's end.
    KitHeap* nextMade_ = nullptr;
    KitHeap* prevMade_ = nullptr;

private:
    static UPInt ClassBytes(UInt32 cls) { return (UPInt(cls) + 1) * kClassStep; }

    // Counts `bytes` more in this heap's footprint and in those of the heaps it lies in; false (and nothing
    // counted) when that passes a limit, unless the block must be served all the same.
    bool Reserve(UPInt bytes, bool pastLimit) {
        std::lock_guard<std::mutex> lock(gAccountMutex);
        if (!pastLimit)
            for (KitHeap* h = this; h; h = h->parent_)
                if (h->desc_.Limit != 0 && (h->footprint_ > h->desc_.Limit || bytes > h->desc_.Limit - h->footprint_))
                    return false;
        for (KitHeap* h = this; h; h = h->parent_) {
            h->footprint_ += bytes;
            if (h->footprint_ > h->peakFootprint_) h->peakFootprint_ = h->footprint_;
            if (h->desc_.Limit != 0 && h->footprint_ > h->desc_.Limit) ++h->overLimit_;
        }
        return true;
    }

    void Unreserve(UPInt bytes) {
        std::lock_guard<std::mutex> lock(gAccountMutex);
        for (KitHeap* h = this; h; h = h->parent_) h->footprint_ -= bytes;
    }

    // `bytes` from the allocator, counted in the footprints; null when a limit or the allocator says no.
    void* TakePages(UPInt bytes, UPInt align, bool pastLimit) {
        if (!Reserve(bytes, pastLimit)) return nullptr;
        void* base = allocator_->Alloc(bytes, align);
        if (!base) Unreserve(bytes);
        return base;
    }

    bool Refill(UInt32 cls, bool pastLimit) {
        void* base = TakePages(pageSize_, pageAlign_, pastLimit);
        if (!base) return false;
        PageHead* page = reinterpret_cast<PageHead*>(AlignUp(reinterpret_cast<UPInt>(base), 16));
        page->base = base;
        page->next = pages_;
        pages_ = page;
        stats_.Pages++;
        stats_.PageBytes += pageSize_;
        char* start = reinterpret_cast<char*>(page + 1);
        char* end = static_cast<char*>(base) + pageSize_;
        const UPInt blockSize = ClassBytes(cls);
        for (char* b = start; b + blockSize <= end; b += blockSize) {
            FreeBlock* f = reinterpret_cast<FreeBlock*>(b);
            f->next = freeLists_[cls];
            freeLists_[cls] = f;
        }
        return true;
    }

    // A heap made by CreateHeap, released and empty: its pages go back and its record to the global heap.
    void End() {
        {
            std::lock_guard<std::mutex> lock(gAccountMutex);
            if (prevMade_) prevMade_->nextMade_ = nextMade_;
            if (nextMade_) nextMade_->prevMade_ = prevMade_;
        }
        void* self = this;
        this->~KitHeap();
        gHeap->Give(HeaderOf(self));
    }

    HeapDesc desc_;
    char name_[64];
    GSysAllocPaged* allocator_;
    KitHeap* parent_;
    UPInt pageSize_;
    UPInt pageAlign_;
    mutable std::mutex mutex_;
    FreeBlock* freeLists_[kClasses];
    PageHead* pages_ = nullptr;
    LargeBlock* large_ = nullptr;
    Stats stats_;
    SInt refs_ = 1;
    // Under gAccountMutex.
    UPInt footprint_ = 0;
    UPInt peakFootprint_ = 0;
    UPInt overLimit_ = 0;
};

GMemoryHeap* KitHeap::CreateHeap(const char* name, const HeapDesc& desc) {
    void* mem = gHeap->Take(sizeof(KitHeap), alignof(KitHeap), true);
    if (!mem) return nullptr;
    KitHeap* heap = new (mem) KitHeap(name, desc, allocator_, this);
    std::lock_guard<std::mutex> lock(gAccountMutex);
    // Listed after the global heap, for the system's end.
    heap->nextMade_ = gHeap->nextMade_;
    heap->prevMade_ = gHeap;
    if (gHeap->nextMade_) gHeap->nextMade_->prevMade_ = heap;
    gHeap->nextMade_ = heap;
    return heap;
}

alignas(KitHeap) unsigned char gHeapStorage[sizeof(KitHeap)];

KitHeap& Current() {
    if (tCurrentHeap) return *static_cast<KitHeap*>(tCurrentHeap);
    if (!gHeap) {
        std::fprintf(stderr, "Flash kit: allocation before GSystem::Init\n");
        std::abort();
    }
    return *gHeap;
}

}  // namespace

GMemoryHeap* GMemory::GetGlobalHeap() { return gHeap; }

GMemoryHeap* GMemory::GetCurrentHeap() { return tCurrentHeap ? tCurrentHeap : gHeap; }

GMemoryHeap* GMemory::GetHeapByAddress(const void* p) { return p ? KitHeap::HeaderOf(p)->heap : nullptr; }

void* GMemory::Alloc(UPInt size) { return AllocAligned(size, 16); }

void* GMemory::AllocAligned(UPInt size, UPInt align) {
    KitHeap& heap = Current();
    void* p = heap.Take(size, align, true);
    if (!p) {
        std::fprintf(stderr, "Flash kit: the heap '%s' cannot serve %zu bytes\n", heap.GetName(), size_t(size));
        std::abort();
    }
    return p;
}

void* GMemory::TryAlloc(UPInt size, UPInt align) { return Current().Take(size, align, false); }

void GMemory::Free(void* p) {
    if (p && gHeap) KitHeap::HeaderOf(p)->heap->Give(KitHeap::HeaderOf(p));
}

GHeapScope::GHeapScope(GMemoryHeap* heap) : saved_(tCurrentHeap) { tCurrentHeap = heap; }
GHeapScope::~GHeapScope() { tCurrentHeap = saved_; }

namespace GFxKitInternal {
// Hooks the rest of the kit runs at system start and end (the host feed of movie calls).
void OnSystemInit();
void OnSystemDestroy();
}  // namespace GFxKitInternal

void GSystem::Init(const GMemoryHeap::HeapDesc& desc, GSysAllocBase* allocator) {
    if (gHeap) {
        std::fprintf(stderr, "Flash kit: GSystem::Init twice\n");
        std::abort();
    }
    GSysAllocPaged* paged = dynamic_cast<GSysAllocPaged*>(allocator);
    if (!paged) {
        std::fprintf(stderr, "Flash kit: GSystem::Init needs a paged allocator\n");
        std::abort();
    }
    paged->initHeapEngine(&desc);
    gHeap = new (gHeapStorage) KitHeap("global", desc, paged, nullptr);
    GFxKitInternal::OnSystemInit();
}

void GSystem::Destroy() {
    if (!gHeap) return;
    GFxKitInternal::OnSystemDestroy();
    // Heaps still alive inside the global heap give their pages back too; their records go with its pages.
    for (KitHeap* h = gHeap->nextMade_; h; h = h->nextMade_) h->ReturnEverything();
    gHeap->~KitHeap();
    gHeap = nullptr;
}

bool GSystem::IsInitialized() { return gHeap != nullptr; }
