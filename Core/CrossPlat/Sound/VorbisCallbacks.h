#pragma once
#include <cstddef>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace ByteStream {
class IReader;
class IReaderSeekable;
}  // namespace ByteStream
namespace Sound {

// The reader behind a Vorbis decoder: the plain view always, the seekable one when seeking is allowed.
struct VorbisDataSource {
    ByteStream::IReader* reader;
    ByteStream::IReaderSeekable* seekable;
};

// vorbisfile's reader callbacks over an engine reader (datasource: a VorbisDataSource).
class VorbisCallbacks {
public:
    // Up to size * count bytes, no more than the reader has; answers the bytes read.
    static size_t Read(void* buffer, size_t size, size_t count, void* datasource);
    // Origin 0 from the start, 1 from the position, 2 from the end. A position outside the data is refused
    // (-1) and the reader stays where it was; 0 on success.
    static int Seek(void* datasource, s64 offset, int origin);
    // The low 32 bits of the position.
    static long Tell(void* datasource);
};

}  // namespace Sound
}  // namespace QZCore
