#pragma once
#include "Core/CrossPlat/ByteStream/IReader.h"

namespace QZCore {
namespace ByteStream {

// Reads a block of memory: a caller's (neither copied nor owned) or another memory-mapped reader's, whose
// reference count is raised while this reader lives.
class MemoryReader : public IReaderMemoryMapped {
public:
    MemoryReader(const void* buffer, u32 length);
    explicit MemoryReader(IReaderMemoryMapped& source);
    ~MemoryReader() override;
    MemoryReader(const MemoryReader&) = delete;
    MemoryReader& operator=(const MemoryReader&) = delete;

    bool IsReady() const override { return true; }
    // Stops on a request beyond the available bytes.
    u32 Read(void* buffer, u32 length) override;
    u64 GetLength() const override { return sourceLength_; }
    u64 GetPosition() const override { return position_; }
    void SetPosition(u64 position) override { position_ = position; }
    const void* GetBuffer() const override { return sourceBuffer_; }

private:
    IReaderMemoryMapped* sourceStream_;
    const u8* sourceBuffer_;
    u64 sourceLength_;
    u64 position_;
};

}  // namespace ByteStream
}  // namespace QZCore
