/*
 * Adapts an engine reader to the C-style callbacks of vorbisfile by unpacking the VorbisDataSource
 * on each call. Reading needs only the plain reader; seeking and telling answer -1 when no
 * seekable one is set.
 */
#include "Core/CrossPlat/Sound/VorbisCallbacks.h"

#include "Core/CrossPlat/ByteStream/IReader.h"

namespace QZCore {
namespace Sound {

size_t VorbisCallbacks::Read(void* buffer, size_t size, size_t count, void* datasource) {
    ByteStream::IReader* reader = static_cast<VorbisDataSource*>(datasource)->reader;
    u64 want = static_cast<u64>(size) * count;
    const u64 available = reader->GetAvailableBytes();
    if (want > available) want = available;
    // The reader is given a 32-bit length, so the cap keeps the cast from dropping high bits.
    if (want > 0x7FFFFFFFu) want = 0x7FFFFFFFu;
    if (want > 0) reader->Read(buffer, static_cast<u32>(want));
    return static_cast<size_t>(want);
}

// The target is checked before the reader moves. With length 100 and position 40, origin 1 and
// offset 60 lands on 100, which is allowed, while offset 61 answers -1.
int VorbisCallbacks::Seek(void* datasource, s64 offset, int origin) {
    ByteStream::IReaderSeekable* reader = static_cast<VorbisDataSource*>(datasource)->seekable;
    if (!reader) return -1;
    s64 base;
    switch (origin) {
        case 0:
            base = 0;
            break;
        case 1:
            base = static_cast<s64>(reader->GetPosition());
            break;
        case 2:
            base = static_cast<s64>(reader->GetLength());
            break;
        default:
            return -1;
    }
    // Positions past the data would leave the reader reading beyond its end.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0 ||
        static_cast<u64>(base + offset) > reader->GetLength()) {
        return -1;
    }
    reader->SetPosition(static_cast<u64>(base + offset));
    return 0;
}

long VorbisCallbacks::Tell(void* datasource) {
    ByteStream::IReaderSeekable* reader = static_cast<VorbisDataSource*>(datasource)->seekable;
    if (!reader) return -1;
    return static_cast<long>(static_cast<u32>(reader->GetPosition()));
}

}  // namespace Sound
}  // namespace QZCore
