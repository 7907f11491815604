#pragma once
#include <atomic>

#include "Core/CrossPlat/Sound/ISource.h"

namespace QZCore {
namespace ByteStream {
class IReader;
class IReaderSeekable;
class IReaderMemoryMapped;
}  // namespace ByteStream
namespace Sound {

// A sound file held by an engine reader, handing out decoding streams of kind TStream (StreamOggVorbis or
// StreamOggSpeex). How many streams can be out at once depends on the reader: any number over memory (each
// on its own reader of the same bytes), one at a time over a seekable reader (rewound for each), one ever
// over a plain reader. Streams are acquired and released on player threads and, for subtitles, on the
// main thread: the counts change atomically.
template <class TStream>
class SourceTemplate : public ISource {
public:
    enum StreamType { BASIC = 0, SEEKABLE = 1, MEMORYMAPPED = 2 };
    enum AcquireResult { ACQUIRED = 0, BUSY = 1, USED_UP = 2 };

    SourceTemplate(ByteStream::IReaderMemoryMapped* reader, bool isByteStreamOwner);
    SourceTemplate(ByteStream::IReaderSeekable* reader, bool isByteStreamOwner);
    SourceTemplate(ByteStream::IReader* reader, bool isByteStreamOwner);
    // A copy is an empty source; assigning one source to another changes nothing.
    SourceTemplate(const SourceTemplate& other);
    SourceTemplate& operator=(const SourceTemplate&) { return *this; }
    ~SourceTemplate() override;

    int AcquireStream(IStream*& stream) override;
    void ReleaseStream(IStream* stream) override;
    bool IsReady() const override;

    StreamType GetStreamType() const { return streamType_; }
    u32 GetStreamCount() const { return refCount_.load(); }

private:
    bool isByteStreamOwner_;
    StreamType streamType_;
    ByteStream::IReader* byteStream_;
    ByteStream::IReaderSeekable* streamSeekable_;
    ByteStream::IReaderMemoryMapped* streamMemoryMapped_;
    std::atomic<bool> hasBeenAcquired_;
    std::atomic<u32> refCount_;
};

class StreamOggVorbis;
class StreamOggSpeex;
typedef SourceTemplate<StreamOggVorbis> SourceOggVorbis;
typedef SourceTemplate<StreamOggSpeex> SourceOggSpeex;

}  // namespace Sound
}  // namespace QZCore
