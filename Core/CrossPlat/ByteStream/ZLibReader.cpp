/*
 * Decompresses one zlib stream on demand through a single z_stream. The constructor points it at
 * the input's own memory and moves the input past the compressed bytes. Read and Skip then both go
 * through Inflate, which resumes where the last call stopped, so the input's buffer must stay in
 * place until the reader is destroyed.
 */
#include "Core/CrossPlat/ByteStream/ZLibReader.h"

#include <cstring>

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/ZlibAlloc.h"

namespace QZCore {
namespace ByteStream {

ZLibReader::ZLibReader(IReaderMemoryMapped& input, u32 compressedLength, u32 decompressedLength)
    : inputStream_(input),
      compressedLength_(compressedLength),
      decompressedLength_(decompressedLength),
      zStream_(new z_stream),
      inputBuffer_(nullptr),
      inputBufferLength_(0),
      inputPosition_(0),
      outputPosition_(0) {
    // Paired with DecRefCount in the destructor, because next_in points into the input's memory
    // for the reader's whole life.
    inputStream_.IncRefCount();
    std::memset(zStream_, 0, sizeof(*zStream_));
    // Must follow the memset, which would clear the hooks, and precede inflateInit, which already
    // allocates through them.
    Memory::SetZlibAllocator(*zStream_);
    int result = inflateInit(zStream_);
    QZ_ASSERT_MSG(result == Z_OK, "ZLibReader: inflateInit failed (%d)", result);
    QZ_ASSERT_MSG(inputStream_.GetAvailableBytes() >= compressedLength_,
                  "ZLibReader: %u compressed bytes wanted, %llu available", compressedLength_,
                  (unsigned long long)inputStream_.GetAvailableBytes());
    inputPosition_ += compressedLength_;
    // Taken before Skip moves the position, or decompression would begin past the end of the
    // stream.
    zStream_->next_in =
        const_cast<Bytef*>(static_cast<const Bytef*>(inputStream_.GetBuffer()) + inputStream_.GetPosition());
    zStream_->avail_in = compressedLength_;
    inputStream_.Skip(compressedLength_);
}

ZLibReader::~ZLibReader() {
    int result = inflateEnd(zStream_);
    QZ_ASSERT_MSG(result == Z_OK, "ZLibReader: inflateEnd failed (%d)", result);
    delete zStream_;
    delete[] inputBuffer_;
    inputStream_.DecRefCount();
}

u64 ZLibReader::GetAvailableBytes() {
    if (inputStream_.GetAvailableBytes() + inputPosition_ < compressedLength_) return 0;
    return decompressedLength_ - outputPosition_;
}

void ZLibReader::Inflate(u8* dest, u32 length) {
    QZ_ASSERT_MSG(GetAvailableBytes() >= length, "ZLibReader: reading %u bytes, %llu available", length,
                  (unsigned long long)GetAvailableBytes());
    zStream_->next_out = dest;
    zStream_->avail_out = length;
    while (zStream_->avail_out > 0) {
        // With length 100 and only 60 bytes left in the stream, avail_out is still 40 at
        // Z_STREAM_END, so ok is false.
        int result = inflate(zStream_, Z_SYNC_FLUSH);
        // Z_STREAM_END is only good with the request filled; anything else but Z_OK is corrupt data.
        bool ok = result == Z_OK || (result == Z_STREAM_END && zStream_->avail_out == 0);
        QZ_ASSERT_MSG(ok, "ZLibReader: inflate failed (%d)", result);
    }
    outputPosition_ += length;
}

u32 ZLibReader::Read(void* buffer, u32 length) {
    Inflate(static_cast<u8*>(buffer), length);
    return length;
}

void ZLibReader::Skip(u32 length) {
    // A zlib stream cannot be entered in the middle, so the skipped bytes are inflated and thrown
    // away; the scratch block is as large as length.
    u8* scratch = new u8[length];
    Inflate(scratch, length);
    delete[] scratch;
}

}  // namespace ByteStream
}  // namespace QZCore
