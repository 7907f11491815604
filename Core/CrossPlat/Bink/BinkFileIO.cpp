/*
 * Lets the video kit read a movie through an engine reader. Open fills the kit's record with these
 * callbacks and stores the reader in its iodata area, where the later calls find it. Both read
 * callbacks go through the same Read, which seeks, limits the size to what is left and fixes the
 * byte order.
 */
#include "Core/CrossPlat/Bink/BinkFileIO.h"

#include <algorithm>
#include <cstring>

#include "Core/CrossPlat/Util/Endianness.h"

namespace QZCore {
namespace Bink {
namespace BinkFileIO {

namespace {

static_assert(sizeof(BINKFILE) <= sizeof(BINKIO::iodata), "the engine's I/O record fits the kit's");

BINKFILE* File(BINKIO* bio) { return reinterpret_cast<BINKFILE*>(bio->iodata); }

// The kit reads words in the file's byte order (little-endian); a big-endian console reverses each word.
void ReverseWords(void* dest, u32 size) {
    u8* p = static_cast<u8*>(dest);
    // Sizes are rounded up to whole words: 6 bytes give (6 + 3) / 4 = 2 words, so dest needs room
    // up to the next multiple of four.
    for (u32 i = 0; i < (size + 3) / 4; ++i, p += 4) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
}

u32 Read(BINKIO* bio, int64_t offset, void* dest, u32 size) {
    ByteStream::IReaderSeekable* reader = File(bio)->fileReader;
    if (offset != -1) reader->SetPosition(static_cast<u64>(offset));
    // Only what the file holds is read and reported: the kit refuses a frame that comes up short.
    const u64 length = reader->GetLength(), position = reader->GetPosition();
    // With 100 bytes in the file, position 90 and size 64, this gives 10. Testing position first
    // keeps the unsigned subtraction from wrapping.
    const u32 delivered = position < length ? static_cast<u32>(std::min<u64>(size, length - position)) : 0;
    if (delivered != 0) reader->Read(dest, delivered);
    if (Util::Endianness::IsBigEndian) ReverseWords(dest, size);
    return delivered;
}

}  // namespace

int32_t Open(BINKIO* bio, const char* name, uint32_t) {
    // Clearing has to come first, since it also wipes iodata, where the reader is stored next.
    std::memset(bio, 0, sizeof(*bio));
    BINKFILE* file = File(bio);
    // The pointer is reinterpreted without adjustment, so IReaderSeekable must lie at the very
    // start of the object that was passed.
    file->fileReader = reinterpret_cast<ByteStream::IReaderSeekable*>(const_cast<char*>(name));
    file->deleteFileReader = false;
    bio->ReadHeader = ReadHeader;
    bio->ReadFrame = ReadFrame;
    bio->GetBufferSize = GetBufferSize;
    bio->SetInfo = SetInfo;
    bio->Idle = Idle;
    bio->Close = Close;
    bio->BGControl = BgControl;
    return 1;
}

uint32_t ReadHeader(BINKIO* bio, int64_t offset, void* dest, uint32_t size) { return Read(bio, offset, dest, size); }

uint32_t ReadFrame(BINKIO* bio, uint32_t, int64_t offset, void* dest, uint32_t size) {
    return Read(bio, offset, dest, size);
}

uint32_t GetBufferSize(BINKIO*, uint32_t) { return 0; }
void SetInfo(BINKIO*, void*, uint32_t, uint32_t, uint32_t) {}
uint32_t Idle(BINKIO*) { return 0; }

void Close(BINKIO* bio) {
    BINKFILE* file = File(bio);
    if (file->deleteFileReader) delete file->fileReader;
    file->fileReader = nullptr;
}

int32_t BgControl(BINKIO*, uint32_t) { return 0; }

}  // namespace BinkFileIO
}  // namespace Bink
}  // namespace QZCore
