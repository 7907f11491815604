/*
 * Serves reads from a ring of memory blocks that the manager's thread fills ahead of the reader.
 * The ring starts at firstBlock_, the block being read, and the following slots hold what comes
 * next in the read order, a list of segments. A consumed block is recycled: it becomes MUST_LOAD
 * for the next load position, then LOADING and LOADED as Tick fetches it. Read waits on readEvent_
 * when it catches up with the loads. The loader's mutex guards the ring but is released while the
 * input is read.
 */
#include "Core/CrossPlat/ByteStream/ReadAheadReader.h"

#include <algorithm>
#include <cstring>

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/Policy.h"

namespace QZCore {
namespace ByteStream {

namespace {
const u64 kBlock = ReadAheadReader::kBlockSize;
// Holds only while kBlock is a power of two. If it were 4096, position 5000 would become 4096.
u64 RoundDown(u64 p) { return p & ~(kBlock - 1); }
}  // namespace

// Takes over the input stream and fills the whole ring on the calling thread. Unless the input is
// empty, its current position has to lie below its length, or ResetAllBlocks stops the program.
ReadAheadReader::Loader::Loader(IReaderSeekable* inputStream, u32 bufferSize, Thread::IScheduler& scheduler)
    : inputStream_(inputStream),
      position_(inputStream->GetPosition()),
      length_(inputStream->GetLength()),
      buffer_(nullptr),
      numBlocks_(0),
      firstBlock_(0),
      nextLoadPosition_(0),
      currentSegment_(0),
      wrapAround_(false),
      isBlockedOnRead_(false),
      closed_(false),
      loadsInProgress_(0),
      mutex_(scheduler, "ReadAheadReader"),
      signalEvent_(nullptr),
      readEvent_(scheduler) {
    u64 wanted = std::min<u64>(bufferSize, length_);
    // Rounded up to whole blocks, with at least two so that one can load while the other is read.
    // An input of two and a half blocks with a larger bufferSize gets three.
    numBlocks_ = std::max<u32>(2, static_cast<u32>((wanted + kBlock - 1) / kBlock));
    buffer_ = static_cast<u8*>(Memory::Policies::Large().Alloc(numBlocks_ * kBlockSize));
    blocks_.resize(numBlocks_);
    for (u32 i = 0; i < numBlocks_; ++i) blocks_[i] = BlockInfo{buffer_ + u64(i) * kBlock, INVALID, 0, 0};
    segments_.push_back(Segment{0, length_});
    // An empty input has nothing to load: every block stays INVALID.
    if (length_ == 0) return;
    // LoadBlock releases and retakes the mutex, so it has to be held here although no other thread
    // knows the loader yet.
    Thread::ScopedLock lock(mutex_);
    ResetAllBlocks(position_);
    for (u32 i = 0; i < numBlocks_; ++i) {
        if (blocks_[i].status == MUST_LOAD) LoadBlock(i);
    }
}

ReadAheadReader::Loader::~Loader() {
    Memory::Policy::Free(buffer_);
    delete inputStream_;
}

void ReadAheadReader::Loader::SetEvent(Thread::Event* event) { signalEvent_ = event; }

// Does nothing until the manager has registered the stream and handed over its event.
void ReadAheadReader::Loader::SignalManager() {
    if (signalEvent_) signalEvent_->Signal();
}

// Steps one block along the read order and wraps from the last segment to the first. With segments
// covering blocks 0 to 2 and block 8, the sequence is 0, 1, 2, 8, 0.
void ReadAheadReader::Loader::AdvanceLoadPosition() {
    nextLoadPosition_ += kBlock;
    const Segment& s = segments_[currentSegment_];
    if (nextLoadPosition_ >= s.start + s.length) {
        currentSegment_ = (currentSegment_ + 1) % static_cast<u32>(segments_.size());
        nextLoadPosition_ = segments_[currentSegment_].start;
    }
}

// Lays the ring out anew from the given position, with the mutex held by the caller. The position
// must lie in a segment.
void ReadAheadReader::Loader::ResetAllBlocks(u64 position) {
    u32 found = static_cast<u32>(segments_.size());
    for (u32 i = 0; i < segments_.size(); ++i) {
        if (segments_[i].start <= position && position < segments_[i].start + segments_[i].length) {
            found = i;
            break;
        }
    }
    QZ_ASSERT_MSG(found < segments_.size(), "ReadAheadReader: position %llu lies outside the read order",
                  (unsigned long long)position);
    currentSegment_ = found;
    nextLoadPosition_ = position;
    firstBlock_ = 0;
    for (BlockInfo& b : blocks_) {
        // A slot that already holds the right data is kept. One that is LOADING goes back to
        // MUST_LOAD, which tells LoadBlock to drop the result of the read under way.
        if (!(b.status == LOADED && b.startPosition == nextLoadPosition_)) {
            b.status = MUST_LOAD;
            b.startPosition = nextLoadPosition_;
        }
        AdvanceLoadPosition();
    }
}

void ReadAheadReader::Loader::InvalidateAndReset(u64 position) {
    for (BlockInfo& b : blocks_) {
        if (b.status == MUST_LOAD) b.status = INVALID;
    }
    ResetAllBlocks(position);
    SignalManager();
}

// Gives the consumed first block its next job and moves the ring on by one. The caller holds the
// mutex.
void ReadAheadReader::Loader::RecycleBlock() {
    // The load position is back at the start of the order, so everything has been scheduled once.
    // Without wrap-around the block then keeps its old data. For five input blocks and a ring of
    // three, two recycles schedule blocks 3 and 4, and later ones only move firstBlock_.
    bool prefetchedToEnd = currentSegment_ == 0 && nextLoadPosition_ == segments_[0].start && !wrapAround_;
    if (!prefetchedToEnd) {
        BlockInfo& b = blocks_[firstBlock_];
        if (!(b.status == LOADED && b.startPosition == nextLoadPosition_)) {
            b.status = MUST_LOAD;
            b.startPosition = nextLoadPosition_;
        }
        AdvanceLoadPosition();
        SignalManager();
    }
    firstBlock_ = (firstBlock_ + 1) % numBlocks_;
}

// Called with the mutex held and returns with it held, but releases it around the input read so
// that the reader can go on using loaded blocks meanwhile.
void ReadAheadReader::Loader::LoadBlock(u32 index) {
    BlockInfo& b = blocks_[index];
    b.status = LOADING;
    u64 start = b.startPosition;
    ++loadsInProgress_;
    mutex_.Unlock();
    u64 n = start < length_ ? std::min<u64>(kBlock, length_ - start) : 0;
    u32 got = 0;
    if (n) {
        inputStream_->SetPosition(start);
        got = inputStream_->Read(b.data, static_cast<u32>(n));
    }
    mutex_.Lock();
    --loadsInProgress_;
    // Any other status means that the block was given a new job during the read; the data is then
    // ignored and the block is loaded again.
    if (b.status == LOADING) {
        b.status = LOADED;
        b.validBytes = got;
    }
    // Signalled even when the data was dropped, because Close waits on the same event for
    // loadsInProgress_ to reach zero.
    readEvent_.Signal();
}

void ReadAheadReader::Loader::Tick() {
    Thread::ScopedLock lock(mutex_);
    // A closed loader stays registered until the manager deletes it, and must not touch the input
    // in that time.
    if (closed_) return;
    for (u32 k = 0; k < numBlocks_; ++k) {
        // The search starts at the reader's block, so the data needed soonest is loaded first.
        u32 i = (firstBlock_ + k) % numBlocks_;
        if (blocks_[i].status == MUST_LOAD) {
            LoadBlock(i);
            return;
        }
    }
}

// Blocks that are LOADING or INVALID count as filled: two of eight waiting gives 0.75, and an
// empty input gives 1, so the manager never picks it.
float ReadAheadReader::Loader::GetBufferFillRatio() const {
    Thread::ScopedLock lock(mutex_);
    u32 mustLoad = 0;
    for (const BlockInfo& b : blocks_) mustLoad += b.status == MUST_LOAD ? 1 : 0;
    return static_cast<float>(numBlocks_ - mustLoad) / static_cast<float>(numBlocks_);
}

u32 ReadAheadReader::Loader::Read(void* buffer, u32 length) {
    QZ_ASSERT_MSG(position_ <= length_ && length_ - position_ >= length,
                  "ReadAheadReader: reading %u bytes at %llu of %llu", length, (unsigned long long)position_,
                  (unsigned long long)length_);
    u8* out = static_cast<u8*>(buffer);
    u32 delivered = 0;
    while (length > 0) {
        Thread::ScopedLock lock(mutex_);
        const BlockInfo* b = &blocks_[firstBlock_];
        // The reader has left the planned order, for example by reading on past the end of a
        // segment, so the ring restarts at its block.
        if (!(b->startPosition <= position_ && position_ < b->startPosition + kBlock)) {
            InvalidateAndReset(RoundDown(position_));
        }
        // The status is tested again after every wake-up, since the event may have been signalled
        // for a different block. The mutex is released for the wait because LoadBlock needs it to
        // finish.
        while (blocks_[firstBlock_].status != LOADED) {
            isBlockedOnRead_ = true;
            mutex_.Unlock();
            readEvent_.Wait();
            mutex_.Lock();
        }
        isBlockedOnRead_ = false;
        // Fetched again because a reset moves firstBlock_ back to 0.
        b = &blocks_[firstBlock_];
        u64 offset = position_ - b->startPosition;
        u32 n = static_cast<u32>(std::min<u64>(length, kBlock - offset));
        // A block the input delivered short ends the read where its data ends.
        const u32 valid = offset < b->validBytes ? static_cast<u32>(b->validBytes - offset) : 0;
        const bool shortBlock = valid < n;
        if (shortBlock) n = valid;
        std::memcpy(out, b->data + offset, n);
        out += n;
        position_ += n;
        length -= n;
        delivered += n;
        // The block is not recycled and position_ stays where the data ends, so another Read from
        // there delivers 0 bytes.
        if (shortBlock) break;
        if (offset + n == kBlock || position_ >= length_) RecycleBlock();
    }
    return delivered;
}

void ReadAheadReader::Loader::SetPosition(u64 position) {
    if (position == position_) return;
    position_ = position;
    // At or past the end there is nothing to prefetch (and reads there are refused).
    if (position >= length_) return;
    Thread::ScopedLock lock(mutex_);
    // A target inside the ring keeps what is loaded. If the ring holds blocks 4 to 7, a seek into
    // block 6 recycles 4 and 5 for the next load positions. The status isn't checked here: Read
    // waits if the block is still to come.
    for (u32 k = 0; k < numBlocks_; ++k) {
        const BlockInfo& b = blocks_[(firstBlock_ + k) % numBlocks_];
        if (b.startPosition <= position && position < b.startPosition + kBlock) {
            for (u32 j = 0; j < k; ++j) RecycleBlock();
            return;
        }
    }
    InvalidateAndReset(RoundDown(position));
}

void ReadAheadReader::Loader::SetReadOrder(const std::vector<Segment>& segments) {
    if (length_ == 0) return;
    Thread::ScopedLock lock(mutex_);
    // Aligned to blocks and kept inside the input; nothing left means the whole input in order.
    std::vector<Segment> order;
    for (Segment s : segments) {
        // Moving the start down to a block boundary lengthens the segment by the same amount, so
        // its end stays put.
        u64 rem = s.start % kBlock;
        s.start -= rem;
        s.length += rem;
        if (s.start >= length_) continue;
        s.length = std::min(s.length, length_ - s.start);
        if (s.length) order.push_back(s);
    }
    if (order.empty()) order.push_back(Segment{0, length_});
    for (size_t i = 0; i + 1 < order.size();) {
        Segment& cur = order[i];
        const Segment& next = order[i + 1];
        // Joins a segment that begins in the block where the one before it ends; otherwise that
        // block would be loaded twice in a row. Blocks 0 to 2.5 followed by three blocks from
        // block 2 become one segment of five. The index stays put after a join, so the result can
        // take in the next segment too.
        if (next.start + 1 <= cur.start + cur.length && cur.start + cur.length < next.start + kBlock) {
            cur.length = next.start + next.length - cur.start;
            order.erase(order.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        } else {
            ++i;
        }
    }
    segments_ = order;
    // The block of the current position must lie in the new order, or ResetAllBlocks stops the
    // program.
    InvalidateAndReset(RoundDown(position_));
}

// Takes effect when the next block is recycled; blocks already passed over at the end are not
// scheduled afterwards.
void ReadAheadReader::Loader::SetWrapAround(bool wrapAround) {
    Thread::ScopedLock lock(mutex_);
    wrapAround_ = wrapAround;
}

// Once this returns, the input is not read again: Tick refuses new loads and those under way have
// finished. The mutex is released while waiting so that LoadBlock can count itself out.
void ReadAheadReader::Loader::Close() {
    Thread::ScopedLock lock(mutex_);
    closed_ = true;
    while (loadsInProgress_ > 0) {
        mutex_.Unlock();
        readEvent_.Wait();
        mutex_.Lock();
    }
}

bool ReadAheadReader::Loader::IsBlockedOnRead() const {
    Thread::ScopedLock lock(mutex_);
    return isBlockedOnRead_;
}

// The index is a slot of the ring, not a distance from firstBlock_, and must be below the number
// of blocks.
ReadAheadReader::Loader::BlockStatus ReadAheadReader::Loader::GetBlockStatus(u32 index) const {
    Thread::ScopedLock lock(mutex_);
    return blocks_[index].status;
}

u64 ReadAheadReader::Loader::GetBlockStart(u32 index) const {
    Thread::ScopedLock lock(mutex_);
    return blocks_[index].startPosition;
}

u32 ReadAheadReader::Loader::GetFirstBlock() const {
    Thread::ScopedLock lock(mutex_);
    return firstBlock_;
}

std::vector<ReadAheadReader::Segment> ReadAheadReader::Loader::GetReadOrder() const {
    Thread::ScopedLock lock(mutex_);
    return segments_;
}

ReadAheadReader::ReadAheadReader(IReaderSeekable* inputStream, u32 bufferSize, IReadAheadManager& manager)
    : loader_(nullptr), manager_(manager) {
    manager_.IncRefCount();
    loader_ = new Loader(inputStream, bufferSize, manager_.GetThreadScheduler());
    // Registered only when fully built and filled, since the manager's thread may tick the loader
    // from here on.
    manager_.Insert(loader_);
}

ReadAheadReader::~ReadAheadReader() {
    // The manager deletes the loader later, on its own thread; from here on the input, and whatever memory or
    // file it reads, belongs to the caller again.
    loader_->Close();
    // The loader may be deleted at any moment after this call, so Close has to come before it.
    manager_.RemoveAndDelete(loader_);
    manager_.DecRefCount();
}

u32 ReadAheadReader::Read(void* buffer, u32 length) { return loader_->Read(buffer, length); }
u64 ReadAheadReader::GetLength() const { return loader_->GetLength(); }
u64 ReadAheadReader::GetPosition() const { return loader_->GetPosition(); }
void ReadAheadReader::SetPosition(u64 position) { loader_->SetPosition(position); }
void ReadAheadReader::SetReadOrder(const std::vector<Segment>& segments) { loader_->SetReadOrder(segments); }
void ReadAheadReader::SetWrapAround(bool wrapAround) { loader_->SetWrapAround(wrapAround); }
bool ReadAheadReader::IsBlockedOnRead() const { return loader_->IsBlockedOnRead(); }

}  // namespace ByteStream
}  // namespace QZCore
