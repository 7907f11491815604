#include "Core/Plat/SaveGame/Wii/KeptImage.h"

#include "Core/Plat/SaveGame/Wii/NandWrapper.h"

namespace QZCore {
namespace SaveGame {

KeptImage::KeptImage(u32 size)
    : size_(size),
      images_{NandWrapper::AllocateBuffer(size), NandWrapper::AllocateBuffer(size)},
      stamps_{0, 0},
      state_(0) {}

KeptImage::~KeptImage() {
    NandWrapper::FreeBuffer(images_[0]);
    NandWrapper::FreeBuffer(images_[1]);
}

u8* KeptImage::Next() {
    const u32 state = state_.load(std::memory_order_acquire);
    if (state & kFrozen) return nullptr;
    // Only the owner publishes, under its lock: the other image stays unpublished until it does.
    return images_[(state & kSlot) ^ 1];
}

bool KeptImage::Publish(u64 stamp) {
    u32 state = state_.load(std::memory_order_acquire);
    if (state & kFrozen) return false;
    const u32 next = (state & kSlot) ^ 1;
    stamps_[next] = stamp;
    // Fails only when the fatal stop froze the published image meanwhile.
    return state_.compare_exchange_strong(state, (state & ~kSlot) | next, std::memory_order_acq_rel);
}

u8* KeptImage::Freeze(u64& stamp) {
    const u32 state = state_.fetch_or(kFrozen, std::memory_order_acq_rel);
    stamp = stamps_[state & kSlot];
    return images_[state & kSlot];
}

}  // namespace SaveGame
}  // namespace QZCore
