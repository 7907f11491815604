#pragma once
#include <vector>

#include "Core/CrossPlat/ByteStream/IReadAheadManager.h"
#include "Core/CrossPlat/ByteStream/IReader.h"
#include "Core/CrossPlat/Thread/Event.h"
#include "Core/CrossPlat/Thread/Mutex.h"

namespace QZCore {
namespace ByteStream {

// A seekable reader that keeps a ring of 32 KiB blocks filled ahead of its position by the read-ahead
// manager's thread, in the order given by SetReadOrder. A Read of a block not yet loaded waits for it.
class ReadAheadReader : public IReaderSeekable {
public:
    struct Segment {
        u64 start;
        u64 length;
    };
    static const u32 kBlockSize = 0x8000;

    // Takes ownership of the input. The constructor fills every block before it returns.
    ReadAheadReader(IReaderSeekable* inputStream, u32 bufferSize, IReadAheadManager& manager);
    ~ReadAheadReader() override;
    ReadAheadReader(const ReadAheadReader&) = delete;
    ReadAheadReader& operator=(const ReadAheadReader&) = delete;

    bool IsReady() const override { return false; }
    // Stops on a request beyond the input's length. Returns the bytes delivered: fewer than asked for when
    // the input delivered a block short (its medium failed); the position stays where the data ended.
    u32 Read(void* buffer, u32 length) override;
    u64 GetLength() const override;
    u64 GetPosition() const override;
    void SetPosition(u64 position) override;

    void SetReadOrder(const std::vector<Segment>& segments);
    // Whether prefetching starts again at the first segment after the last one (looping playback).
    void SetWrapAround(bool wrapAround);
    bool IsBlockedOnRead() const;

    class Loader;

private:
    Loader* loader_;
    IReadAheadManager& manager_;
};

class ReadAheadReader::Loader : public IReadAheadManager::ILoaderState {
public:
    enum BlockStatus { INVALID = 0, MUST_LOAD = 1, LOADING = 2, LOADED = 3 };

    Loader(IReaderSeekable* inputStream, u32 bufferSize, Thread::IScheduler& scheduler);
    ~Loader() override;

    void Tick() override;
    float GetBufferFillRatio() const override;
    void SetEvent(Thread::Event* event) override;

    u32 Read(void* buffer, u32 length);
    void SetPosition(u64 position);
    void SetReadOrder(const std::vector<Segment>& segments);
    void SetWrapAround(bool wrapAround);
    bool IsBlockedOnRead() const;
    // Stops all loading: waits for a load the manager's thread has in progress; the input is not read again.
    void Close();
    u64 GetPosition() const { return position_; }
    u64 GetLength() const { return length_; }

    // For tests: the block statuses and start positions in ring order from index 0, and the read order.
    BlockStatus GetBlockStatus(u32 index) const;
    u64 GetBlockStart(u32 index) const;
    u32 GetNumBlocks() const { return numBlocks_; }
    u32 GetFirstBlock() const;
    std::vector<Segment> GetReadOrder() const;

private:
    struct BlockInfo {
        u8* data;
        BlockStatus status;
        u64 startPosition;
        // How many bytes of the block the input delivered when it was loaded.
        u32 validBytes;
    };

    // All with mutex_ held.
    void ResetAllBlocks(u64 position);
    void InvalidateAndReset(u64 position);
    void AdvanceLoadPosition();
    void RecycleBlock();
    void LoadBlock(u32 index);
    void SignalManager();

    IReaderSeekable* inputStream_;
    u64 position_;
    u64 length_;
    u8* buffer_;
    u32 numBlocks_;
    u32 firstBlock_;
    u64 nextLoadPosition_;
    std::vector<Segment> segments_;
    u32 currentSegment_;
    bool wrapAround_;
    bool isBlockedOnRead_;
    bool closed_;
    // Loads reading the input with mutex_ released.
    u32 loadsInProgress_;
    std::vector<BlockInfo> blocks_;
    mutable Thread::Mutex mutex_;
    Thread::Event* signalEvent_;
    Thread::Event readEvent_;
};

}  // namespace ByteStream
}  // namespace QZCore
