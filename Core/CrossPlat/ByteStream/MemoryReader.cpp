/*
 * Copies bytes out of one block of memory from a moving position.
 */
#include "Core/CrossPlat/ByteStream/MemoryReader.h"

#include <cstring>

#include "Core/CrossPlat/Debug/Assert.h"

namespace QZCore {
namespace ByteStream {

MemoryReader::MemoryReader(const void* buffer, u32 length)
    : sourceStream_(nullptr), sourceBuffer_(static_cast<const u8*>(buffer)), sourceLength_(length), position_(0) {}

MemoryReader::MemoryReader(IReaderMemoryMapped& source)
    : sourceStream_(&source),
      sourceBuffer_(static_cast<const u8*>(source.GetBuffer())),
      sourceLength_(source.GetLength()),
      position_(0) {
    // sourceBuffer_ points into the source's memory, so the count stays raised until the
    // destructor.
    sourceStream_->IncRefCount();
}

MemoryReader::~MemoryReader() {
    if (sourceStream_) sourceStream_->DecRefCount();
}

u32 MemoryReader::Read(void* buffer, u32 length) {
    // The position is tested first because the subtraction in GetAvailableBytes is unsigned:
    // position 12 of length 10 would wrap to a huge count and pass the second test.
    QZ_ASSERT_MSG(position_ <= sourceLength_ && GetAvailableBytes() >= length,
                  "MemoryReader: reading %u bytes at %llu of %llu", length, (unsigned long long)position_,
                  (unsigned long long)sourceLength_);
    std::memcpy(buffer, sourceBuffer_ + position_, length);
    position_ += length;
    return length;
}

}  // namespace ByteStream
}  // namespace QZCore
