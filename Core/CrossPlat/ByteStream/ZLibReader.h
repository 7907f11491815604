#pragma once
#include <zlib.h>

#include "Core/CrossPlat/ByteStream/IReader.h"

namespace QZCore {
namespace ByteStream {

// Inflates a zlib stream of compressedLength bytes that starts at the input's position, straight from the
// input's memory into the caller's buffer (no copy of the input). The input is skipped past the stream at
// construction. Corrupt data, and a request beyond the decompressed length, stop the program.
class ZLibReader : public IReader {
public:
    ZLibReader(IReaderMemoryMapped& input, u32 compressedLength, u32 decompressedLength);
    ~ZLibReader() override;
    ZLibReader(const ZLibReader&) = delete;
    ZLibReader& operator=(const ZLibReader&) = delete;

    u64 GetAvailableBytes() override;
    bool IsReady() const override { return inputStream_.IsReady(); }
    u32 Read(void* buffer, u32 length) override;
    void Skip(u32 length) override;

private:
    void Inflate(u8* dest, u32 length);

    IReaderMemoryMapped& inputStream_;
    u32 compressedLength_;
    u32 decompressedLength_;
    z_stream* zStream_;
    u8* inputBuffer_;
    [[maybe_unused]] u32 inputBufferLength_;
    u32 inputPosition_;
    u32 outputPosition_;
};

}  // namespace ByteStream
}  // namespace QZCore
