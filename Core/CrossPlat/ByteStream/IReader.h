#pragma once
#include "Core/CrossPlat/Util/ReferenceCounted.h"

namespace QZCore {
namespace ByteStream {

// Reads forward. Lengths of one request are 32-bit; positions and totals are 64-bit. Readers that check
// their length stop on a request beyond it; callers stay within GetAvailableBytes().
//
// Read returns how many bytes it delivered. A reader over memory delivers every byte asked for (or stops
// the program); a reader over a file delivers fewer when the file ends early or its medium fails, and the
// bytes of the buffer after the count are not valid.
class IReader : public Util::ReferenceCounted {
public:
    IReader() : ReferenceCounted("ByteStream::IReader") {}
    virtual ~IReader() {}
    virtual u64 GetAvailableBytes() = 0;
    virtual bool IsReady() const = 0;
    virtual u32 Read(void* buffer, u32 length) = 0;
    virtual void Skip(u32 length) = 0;
};

// Also knows its length and can move its position.
class IReaderSeekable : public virtual IReader {
public:
    virtual ~IReaderSeekable() {}
    u64 GetAvailableBytes() override { return GetLength() - GetPosition(); }
    void Skip(u32 length) override { SetPosition(GetPosition() + length); }
    virtual u64 GetLength() const = 0;
    virtual u64 GetPosition() const = 0;
    virtual void SetPosition(u64 position) = 0;
};

// Also hands out its whole contents as one block of memory.
class IReaderMemoryMapped : public virtual IReaderSeekable {
public:
    virtual ~IReaderMemoryMapped() {}
    virtual const void* GetBuffer() const = 0;
};

}  // namespace ByteStream
}  // namespace QZCore
