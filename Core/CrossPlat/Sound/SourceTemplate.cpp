/*
 * Lends out decoders over one byte reader and takes them back. The constructor used fixes the
 * stream type, and that type decides in AcquireStream whether a request succeeds, finds the source
 * busy or finds it used up. Each stream acquired has to come back through ReleaseStream of the
 * same source, which knows whether a private reader must go with it. The acquired flag and the
 * count are atomic, as threads share them.
 */
#include "Core/CrossPlat/Sound/SourceTemplate.h"

#include "Core/CrossPlat/ByteStream/MemoryReader.h"
#include "Core/CrossPlat/Sound/StreamOggSpeex.h"
#include "Core/CrossPlat/Sound/StreamOggVorbis.h"

namespace QZCore {
namespace Sound {

template <class TStream>
SourceTemplate<TStream>::SourceTemplate(ByteStream::IReaderMemoryMapped* reader, bool isByteStreamOwner)
    : isByteStreamOwner_(isByteStreamOwner),
      streamType_(MEMORYMAPPED),
      byteStream_(reader),
      streamSeekable_(nullptr),
      streamMemoryMapped_(reader),
      hasBeenAcquired_(false),
      refCount_(0) {}

template <class TStream>
SourceTemplate<TStream>::SourceTemplate(ByteStream::IReaderSeekable* reader, bool isByteStreamOwner)
    : isByteStreamOwner_(isByteStreamOwner),
      streamType_(SEEKABLE),
      byteStream_(reader),
      streamSeekable_(reader),
      streamMemoryMapped_(nullptr),
      hasBeenAcquired_(false),
      refCount_(0) {}

template <class TStream>
SourceTemplate<TStream>::SourceTemplate(ByteStream::IReader* reader, bool isByteStreamOwner)
    : isByteStreamOwner_(isByteStreamOwner),
      streamType_(BASIC),
      byteStream_(reader),
      streamSeekable_(nullptr),
      streamMemoryMapped_(nullptr),
      hasBeenAcquired_(false),
      refCount_(0) {}

// Leaves the new source without a reader, so it reports USED_UP, is never ready, and cannot delete
// the original's reader a second time.
template <class TStream>
SourceTemplate<TStream>::SourceTemplate(const SourceTemplate&)
    : ISource(),
      isByteStreamOwner_(false),
      streamType_(BASIC),
      byteStream_(nullptr),
      streamSeekable_(nullptr),
      streamMemoryMapped_(nullptr),
      hasBeenAcquired_(false),
      refCount_(0) {}

template <class TStream>
SourceTemplate<TStream>::~SourceTemplate() {
    // Streams over seekable and plain readers read through this object, so they must be released
    // before the source goes.
    if (isByteStreamOwner_) delete byteStream_;
}

template <class TStream>
int SourceTemplate<TStream>::AcquireStream(IStream*& stream) {
    stream = nullptr;
    if (!byteStream_) return USED_UP;
    switch (streamType_) {
        case MEMORYMAPPED: {
            ByteStream::MemoryReader* reader = new ByteStream::MemoryReader(*streamMemoryMapped_);
            refCount_.fetch_add(1);
            hasBeenAcquired_.store(true);
            // The cast picks the stream constructor for seekable input, which in StreamOggSpeex
            // also measures the length; the plain one used below leaves it unknown.
            stream = new TStream(static_cast<ByteStream::IReaderSeekable&>(*reader));
            return ACQUIRED;
        }
        case SEEKABLE: {
            // One stream at a time: the count goes from 0 to 1 or the source is busy.
            u32 expected = 0;
            if (!refCount_.compare_exchange_strong(expected, 1)) return BUSY;
            hasBeenAcquired_.store(true);
            streamSeekable_->SetPosition(0);
            stream = new TStream(static_cast<ByteStream::IReader&>(*streamSeekable_));
            return ACQUIRED;
        }
        case BASIC:
            // The exchange lets exactly one caller through, even if two arrive together. Releasing
            // the stream does not clear the flag.
            if (hasBeenAcquired_.exchange(true)) return USED_UP;
            refCount_.fetch_add(1);
            stream = new TStream(*byteStream_);
            return ACQUIRED;
    }
    return USED_UP;
}

template <class TStream>
void SourceTemplate<TStream>::ReleaseStream(IStream* stream) {
    if (!stream) return;
    TStream* typed = static_cast<TStream*>(stream);
    // Fetched before the stream is deleted, but deleted after it, because the stream's destructor
    // may still use its reader.
    ByteStream::IReader* own = streamType_ == MEMORYMAPPED ? &typed->GetInputStream() : nullptr;
    delete typed;
    delete own;
    // Comes last: once a seekable source's count is 0, another thread may rewind the shared
    // reader.
    refCount_.fetch_sub(1);
}

template <class TStream>
bool SourceTemplate<TStream>::IsReady() const {
    return byteStream_ && byteStream_->IsReady();
}

// The member bodies live in this .cpp, so a further stream kind needs its own line here to link.
template class SourceTemplate<StreamOggVorbis>;
template class SourceTemplate<StreamOggSpeex>;

}  // namespace Sound
}  // namespace QZCore
