#include "Core/Plat/Display/Wii/WiiGPSyncQueue.h"

#include <mutex>

#include "ConsoleSdk/GX.h"
#include "ConsoleSdk/VI.h"
#include "Core/CrossPlat/Debug/Assert.h"

namespace QZCore {
namespace Display {

namespace {

struct CallbackInfo {
    IGPSyncQueue::IGPSyncQueueCallback* callback;
    u32 param;
};

CallbackInfo gRing[WiiGPSyncQueue::kRingSize];
std::atomic<u32> gWriteIndex{0};
std::atomic<u32> gReadIndex{0};
// Stands for the console's interrupt masking: the draw-sync interrupt runs the ring under it, and
// RemoveCallback clears entries under it, so a callback being removed is never run afterwards.
std::recursive_mutex gRingMutex;

void DrawSyncCallback(u16 token) {
    std::lock_guard<std::recursive_mutex> lock(gRingMutex);
    u32 read = gReadIndex.load();
    while (read != token) {
        CallbackInfo& entry = gRing[read];
        if (entry.callback) entry.callback->Execute(entry.param);
        entry.callback = nullptr;
        entry.param = 0;
        read = (read + 1) % WiiGPSyncQueue::kRingSize;
        gReadIndex.store(read);
        token = GXReadDrawSync();
    }
}

}  // namespace

WiiGPSyncQueue::WiiGPSyncQueue(Thread::IScheduler& scheduler) : pScheduler_(scheduler), currentFrame_(0) {
    std::lock_guard<std::recursive_mutex> lock(gRingMutex);
    for (auto& e : gRing) e = CallbackInfo{nullptr, 0};
    gWriteIndex = 0;
    gReadIndex = 0;
    GXSetDrawSyncCallback(DrawSyncCallback);
}

WiiGPSyncQueue::~WiiGPSyncQueue() { GXSetDrawSyncCallback(nullptr); }

void WiiGPSyncQueue::AddCallback(IGPSyncQueueCallback& callback, u32 param) {
    u32 next;
    {
        std::lock_guard<std::recursive_mutex> lock(gRingMutex);
        const u32 write = gWriteIndex.load();
        next = (write + 1) % kRingSize;
        // A full ring would overwrite callbacks still waiting for the processor.
        QZ_ASSERT_MSG(next != gReadIndex.load(), "GPU sync queue full: %u callbacks pending", kRingSize - 1);
        gRing[write] = CallbackInfo{&callback, param};
        gWriteIndex.store(next);
    }
    // Outside the ring lock: the processor may run the interrupt (which takes it) during this call.
    GXSetDrawSync(static_cast<u16>(next));
}

void WiiGPSyncQueue::AddCallbackLite(IGPSyncQueueCallback& callback, u32 param) { AddCallback(callback, param); }

bool WiiGPSyncQueue::RemoveCallback(IGPSyncQueueCallback& callback) {
    std::lock_guard<std::recursive_mutex> lock(gRingMutex);
    bool found = false;
    for (auto& e : gRing) {
        if (e.callback == &callback) {
            e.callback = nullptr;
            found = true;
        }
    }
    return found;
}

IGPSyncQueue::IToken* WiiGPSyncQueue::CreateToken() const { return new WiiToken(pScheduler_); }

void WiiGPSyncQueue::DestroyToken(IToken* token) const { delete token; }

void WiiGPSyncQueue::WaitOnToken(IToken* token) const {
    if (!token) return;
    VIHostBeginIdleWait();
    static_cast<WiiToken*>(token)->Wait();
    VIHostEndIdleWait();
}

u32 WiiGPSyncQueue::PendingCount() { return (gWriteIndex.load() + kRingSize - gReadIndex.load()) % kRingSize; }

}  // namespace Display
}  // namespace QZCore
