#include "FlashKit/GMemory.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "ConsoleSdk/HostMemory.h"

// The global heap: blocks of up to kMaxSmall bytes come from free lists of 16-byte size classes carved out
// of pages; larger blocks are pages of their own. Every page comes from the installed page allocator and goes
// back to it when the system ends. Each block carries a 16-byte header in front of it.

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
const UPInt kClassStep = 16;
const UPInt kMaxSmall = 4096;
const UPInt kClasses = kMaxSmall / kClassStep;
const UInt32 kMagic = 0x47465848u;  // "GFXH"
const UInt32 kLarge = 0xFFFFFFFFu;

struct BlockHeader {
    UInt32 magic;
    UInt32 sizeClass;  // kLarge for a block with a page of its own
    UInt64 size;       // the bytes asked for
};
static_assert(sizeof(BlockHeader) == kHeader, "block header is 16 bytes");

struct FreeBlock {
    FreeBlock* next;
};

struct Page {
    void* base;
    UPInt size;
};

class GlobalHeap : public GMemoryHeap {
public:
    GlobalHeap(const HeapDesc& desc, GSysAllocPaged* allocator) : desc_(desc), allocator_(allocator) {
        GSysAllocPaged::Info info = {16, 0, 0x1000, 0, 0, false};
        allocator_->GetInfo(&info);
        pageSize_ = info.Granularity > desc.Granularity ? info.Granularity : desc.Granularity;
        if (pageSize_ < 2 * kMaxSmall) pageSize_ = 2 * kMaxSmall;
        pageAlign_ = info.MinAlign;
        std::memset(freeLists_, 0, sizeof(freeLists_));
        std::memset(&stats_, 0, sizeof(stats_));
    }

    ~GlobalHeap() override {
        for (const Page& p : pages_) allocator_->Free(p.base, p.size, pageAlign_);
    }

    void* Alloc(UPInt size, UPInt align) override {
        // Blocks are 16-byte aligned; texel data asks for 32, which a block of its own gives.
        if (align > 64 || (align & (align - 1)) != 0) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        BlockHeader* h;
        if (size + kHeader > kMaxSmall || align > kHeader) {
            const UPInt a = align > 16 ? align : 16;
            UPInt bytes = size + kHeader + a;
            if (bytes < size) return nullptr;
            void* base = allocator_->Alloc(bytes, 16);
            if (!base) return nullptr;
            pages_.push_back({base, bytes});
            const UPInt data = (reinterpret_cast<UPInt>(base) + kHeader + a - 1) & ~(a - 1);
            h = reinterpret_cast<BlockHeader*>(data - kHeader);
            h->sizeClass = kLarge;
            stats_.DirectBytes += bytes;
        } else {
            UInt32 cls = UInt32((size + kHeader + kClassStep - 1) / kClassStep - 1);
            if (!freeLists_[cls] && !Refill(cls)) return nullptr;
            FreeBlock* b = freeLists_[cls];
            freeLists_[cls] = b->next;
            h = reinterpret_cast<BlockHeader*>(b);
            h->sizeClass = cls;
        }
        h->magic = kMagic;
        h->size = size;
        stats_.UsedBytes += size;
        stats_.LiveBlocks++;
        if (stats_.UsedBytes > stats_.PeakUsedBytes) stats_.PeakUsedBytes = stats_.UsedBytes;
        return reinterpret_cast<char*>(h) + kHeader;
    }

    void Free(void* p) override {
        if (!p) return;
        std::lock_guard<std::mutex> lock(mutex_);
        BlockHeader* h = reinterpret_cast<BlockHeader*>(static_cast<char*>(p) - kHeader);
        if (h->magic != kMagic) {
            std::fprintf(stderr, "Flash kit heap: freeing a block it does not own (%p)\n", p);
            std::abort();
        }
        h->magic = 0;
        stats_.UsedBytes -= UPInt(h->size);
        stats_.LiveBlocks--;
        if (h->sizeClass == kLarge) {
            for (size_t i = 0; i < pages_.size(); ++i) {
                const char* base = static_cast<const char*>(pages_[i].base);
                const char* at = reinterpret_cast<const char*>(h);
                if (at >= base && at < base + pages_[i].size) {
                    stats_.DirectBytes -= pages_[i].size;
                    allocator_->Free(pages_[i].base, pages_[i].size, 16);
                    pages_[i] = pages_.back();
                    pages_.pop_back();
                    return;
                }
            }
            return;
        }
        // The free-list link overwrites the header: its size class is read first.
        const UInt32 cls = h->sizeClass;
        FreeBlock* b = reinterpret_cast<FreeBlock*>(h);
        b->next = freeLists_[cls];
        freeLists_[cls] = b;
    }

    Stats GetStats() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return stats_;
    }
    const HeapDesc& GetDesc() const override { return desc_; }

    void MemReport(GStringBuffer& buffer, MemReportType) const override {
        Stats s = GetStats();
        char line[256];
        std::snprintf(line, sizeof(line),
                      "Flash kit global heap: %zu pages (%zu bytes), %zu bytes in large blocks, %zu bytes in %zu "
                      "blocks used (peak %zu)\n",
                      size_t(s.Pages), size_t(s.PageBytes), size_t(s.DirectBytes), size_t(s.UsedBytes),
                      size_t(s.LiveBlocks), size_t(s.PeakUsedBytes));
        buffer.AppendString(line);
    }

private:
    static void* AlignUp(void* p) { return reinterpret_cast<void*>((reinterpret_cast<UPInt>(p) + 15) & ~UPInt(15)); }

    bool Refill(UInt32 cls) {
        void* base = allocator_->Alloc(pageSize_, pageAlign_);
        if (!base) return false;
        pages_.push_back({base, pageSize_});
        stats_.Pages++;
        stats_.PageBytes += pageSize_;
        char* start = static_cast<char*>(AlignUp(base));
        char* end = static_cast<char*>(base) + pageSize_;
        UPInt blockSize = (UPInt(cls) + 1) * kClassStep;
        for (char* b = start; b + blockSize <= end; b += blockSize) {
            FreeBlock* f = reinterpret_cast<FreeBlock*>(b);
            f->next = freeLists_[cls];
            freeLists_[cls] = f;
        }
        return true;
    }

    HeapDesc desc_;
    GSysAllocPaged* allocator_;
    UPInt pageSize_;
    UPInt pageAlign_;
    mutable std::mutex mutex_;
    FreeBlock* freeLists_[kClasses];
    Host::HostVector<Page> pages_;
    Stats stats_;
};

GlobalHeap* gHeap = nullptr;
alignas(GlobalHeap) unsigned char gHeapStorage[sizeof(GlobalHeap)];

}  // namespace

GMemoryHeap* GMemory::GetGlobalHeap() { return gHeap; }

void* GMemory::Alloc(UPInt size) { return AllocAligned(size, 16); }

void* GMemory::AllocAligned(UPInt size, UPInt align) {
    if (!gHeap) {
        std::fprintf(stderr, "Flash kit: allocation before GSystem::Init\n");
        std::abort();
    }
    void* p = gHeap->Alloc(size == 0 ? 1 : size, align);
    if (!p) {
        std::fprintf(stderr, "Flash kit: the global heap cannot serve %zu bytes\n", size_t(size));
        std::abort();
    }
    return p;
}

void GMemory::Free(void* p) {
    if (p && gHeap) gHeap->Free(p);
}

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
    gHeap = new (gHeapStorage) GlobalHeap(desc, paged);
    GFxKitInternal::OnSystemInit();
}

void GSystem::Destroy() {
    if (!gHeap) return;
    GFxKitInternal::OnSystemDestroy();
    gHeap->~GlobalHeap();
    gHeap = nullptr;
}

bool GSystem::IsInitialized() { return gHeap != nullptr; }
