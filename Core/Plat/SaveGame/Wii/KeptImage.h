#pragma once
#include <atomic>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace SaveGame {

// The last whole state of a stored file, ready to be written at any moment by any thread: two images of the
// file, one of them published. The owner fills the other one under its own lock and publishes it; the fatal
// stop freezes the published one, which nothing touches from then on, and writes it without a lock that the
// game's code may hold.
class KeptImage {
public:
    // Two zeroed images of `size` bytes from the storage buffers; the first is published, stamped 0.
    explicit KeptImage(u32 size);
    ~KeptImage();
    KeptImage(const KeptImage&) = delete;
    KeptImage& operator=(const KeptImage&) = delete;

    u32 Size() const { return size_; }
    // For the owner, under its lock: the image to fill next, or null once frozen.
    u8* Next();
    // Publishes the image Next gave as the owner's state up to `stamp` (a count of its changes). False once
    // frozen: nothing is published any more.
    bool Publish(u64 stamp);
    // The published image and its stamp, for the owner under its lock.
    const u8* Published() const { return images_[state_.load(std::memory_order_acquire) & kSlot]; }
    u64 PublishedStamp() const { return stamps_[state_.load(std::memory_order_acquire) & kSlot]; }
    // For the fatal stop, on any thread: nothing is published from now on, and the published image is the
    // caller's to finish and write; `stamp` is its stamp.
    u8* Freeze(u64& stamp);
    bool IsFrozen() const { return (state_.load(std::memory_order_acquire) & kFrozen) != 0; }

private:
    static const u32 kSlot = 1;
    static const u32 kFrozen = 2;

    u32 size_;
    u8* images_[2];
    u64 stamps_[2];
    // The published image's index and the frozen flag.
    std::atomic<u32> state_;
};

}  // namespace SaveGame
}  // namespace QZCore
