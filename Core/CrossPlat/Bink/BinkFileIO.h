#pragma once
#include "Core/CrossPlat/ByteStream/IReader.h"
#include "VideoKit/Bink.h"

namespace QZCore {
namespace Bink {

// The engine's part of the kit's I/O record, kept in its iodata area.
struct BINKFILE {
    ByteStream::IReaderSeekable* fileReader;
    bool deleteFileReader;  // whether Close deletes the reader (never: the loader task owns it)
};

// The kit's file I/O through an engine reader (a read-ahead reader), instead of the kit's own I/O thread.
namespace BinkFileIO {

// `name` is the reader itself, passed as the kit's file name.
int32_t Open(BINKIO* bio, const char* name, uint32_t flags);
// Read at `offset` (-1: on from the current position) and answer the bytes delivered: a read past the end
// of the file delivers the part before it.
uint32_t ReadHeader(BINKIO* bio, int64_t offset, void* dest, uint32_t size);
uint32_t ReadFrame(BINKIO* bio, uint32_t frame, int64_t offset, void* dest, uint32_t size);
uint32_t GetBufferSize(BINKIO* bio, uint32_t size);
void SetInfo(BINKIO* bio, void* buffer, uint32_t size, uint32_t fileSize, uint32_t simulate);
uint32_t Idle(BINKIO* bio);
void Close(BINKIO* bio);
int32_t BgControl(BINKIO* bio, uint32_t control);

}  // namespace BinkFileIO
}  // namespace Bink
}  // namespace QZCore
