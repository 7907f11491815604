/*
 * Loads a movie file on a task queue and hands out kit handles for it. LoaderTask::Execute checks
 * the header and frame index, then either keeps the whole file in memory or opens one streamed
 * handle over a read-ahead reader. Its finished flag is set last, and until then AcquireBinkHandle
 * answers null. On the streamed road the frame offsets stay in memory, because each acquire turns
 * the player's timeline into a read order. Movie itself forwards to the task and its runner.
 */
#include "Core/CrossPlat/Bink/Movie.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/CrossPlat/Bink/BinkFileIO.h"
#include "Core/CrossPlat/ByteStream/FileReader.h"
#include "Core/CrossPlat/ByteStream/MemoryReader.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Util/Endianness.h"
#include "VideoKit/Bink.h"

namespace QZCore {
namespace Bink {

namespace {

// The kit reads no file of its own, the first argument is the file image, it allocates no frame buffers.
const u32 kWholeFileFlags = 0x0C100400u;
// No I/O thread, the file is opened through the options' opener, no frame buffers.
const u32 kStreamedFlags = 0x0A900400u;

// Eleven 32-bit words; the last one read below is word 10, the audio track count, at bytes 40 to
// 43.
const u32 kHeaderBytes = 44;

// The frame rates the player plays, far beyond both ends of any video made for a television; a header outside
// them is damaged. Far slower, the time to the next frame (float seconds) no longer moves by a display frame's
// step; far faster, the frames of a second no longer fit the 32-bit counts that size the read-ahead and the
// soundtrack's samples per frame.
const float kSlowestFrameRate = 1.0f / 60.0f;
const float kFastestFrameRate = 1000.0f;

// Turns 0x11223344 into 0x44332211.
u32 Reverse(u32 w) { return (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24); }

// A header word as the console reads it: little-endian in the file, reversed on a big-endian host.
u32 HeaderWord(const u8* bytes, u32 index) {
    u32 w;
    // Copied bytewise, so the header buffer needs no word alignment.
    std::memcpy(&w, bytes + 4 * index, 4);
    return Util::Endianness::IsBigEndian ? Reverse(w) : w;
}

}  // namespace

Movie::LoaderTask::LoaderTask(File::IFileSystem& fileSystem, const std::string& fileName,
                              ByteStream::IReadAheadManager* readAheadManager)
    : ITask("Bink::Movie::LoaderTask"),
      fileSystem_(fileSystem),
      fileName_(fileName),
      readAheadManager_(readAheadManager),
      isFinished_(false),
      aborted_(false),
      wrapAround_(false),
      readAheadStream_(nullptr),
      fileBuffer_(nullptr),
      bink_(nullptr),
      refCount_(0),
      oneSecondBytes_(0),
      wrapMutex_(nullptr) {
    // Held until the destructor's DecRefCount, because Execute may run much later on another
    // thread.
    fileSystem_.IncRefCount();
    // The mutex exists on the streamed road alone; SetWrapAround and IsBlockedOnRead take a null
    // mutex as the sign of the whole-file road.
    if (readAheadManager_) wrapMutex_ = new Thread::Mutex(readAheadManager_->GetThreadScheduler(), "BinkWrapAround");
}

Movie::LoaderTask::~LoaderTask() {
    // Set on the streamed road only. It has to be closed before readAheadStream_ is deleted,
    // because the handle reads through that stream and BinkFileIO::Close still touches its own
    // record of it.
    if (bink_) BinkClose(bink_);
    if (fileBuffer_) Memory::Policy::Free(fileBuffer_);
    delete readAheadStream_;
    delete wrapMutex_;
    fileSystem_.DecRefCount();
}

void Movie::LoaderTask::Fatal(const char* what) const { QZ_FATAL("Video \"%s\": %s", fileName_.c_str(), what); }

// Slides a window of ceil(fps) frames over the offsets and keeps the largest span. With fps 2 and
// offsets {100, 150, 230, 260} the spans are 230 - 100 = 130 and 260 - 150 = 110, so the answer is
// 130. The offsets must not decrease, or the unsigned difference wraps.
bool Movie::LoaderTask::CalcMaxOneSecondDataRate(const std::vector<u32>& offsets, float fps, u32* bytes) {
    // Written as a negated comparison so that a NaN rate is refused as well.
    if (!(fps > 0.0f) || offsets.empty()) return false;
    u32 n = static_cast<u32>(std::ceil(fps));
    const u32 last = static_cast<u32>(offsets.size() - 1);
    // A movie shorter than one second is measured as a single window over its whole data.
    if (n > last) n = last;
    u32 best = 0;
    for (u32 i = 0; i + n <= last; ++i) best = std::max(best, (offsets[i + n] & ~1u) - (offsets[i] & ~1u));
    *bytes = best;
    return true;
}

bool Movie::LoaderTask::ExtractFrameIndexTable(ByteStream::IReaderSeekable& reader, std::vector<u32>& offsets,
                                               u32* maxOneSecondBytes, std::string* error) {
    const u64 length = reader.GetLength();
    if (length < kHeaderBytes) {
        *error = "shorter than a video header";
        return false;
    }
    u8 header[kHeaderBytes];
    reader.Read(header, kHeaderBytes);
    if (header[0] != 0x42 || header[1] != 0x49 || header[2] != 0x4B) {
        *error = "not a video (its first bytes are not \"BIK\")";
        return false;
    }
    // Word 1 holds the file size less 8, so a file of 1000 bytes stores 992. The sum is 64-bit
    // because a stored value near the top of the range would wrap.
    const u64 fileSize = u64(HeaderWord(header, 1)) + 8;
    if (length != fileSize) {
        *error = "its length " + std::to_string(length) + " differs from its header's " + std::to_string(fileSize);
        return false;
    }
    const u32 frames = HeaderWord(header, 2);
    const u32 numerator = HeaderWord(header, 7), denominator = HeaderWord(header, 8);
    const u32 tracks = HeaderWord(header, 10);
    // Every count is held against the file before anything is allocated for it.
    const u64 tablesEnd = kHeaderBytes + 12ull * tracks + 4ull * frames;
    // With 1 track and 100 frames the tables end at 44 + 12 + 400 = 456. The sum is 64-bit, so
    // huge counts cannot wrap to a small value and pass. Passing also means that 4 * tracks and 4
    // * frames below fit in 32 bits.
    if (tablesEnd > fileSize) {
        *error = "its frame index (" + std::to_string(frames) + " frames, " + std::to_string(tracks) +
                 " audio tracks) runs past the end of the file";
        return false;
    }
    const float fps = denominator != 0 ? static_cast<float>(numerator) / static_cast<float>(denominator) : 0.0f;
    // A zero denominator was turned into a rate of 0 above, so it is refused here with the same
    // message.
    if (!(fps > 0.0f) || !std::isfinite(fps)) {
        *error = "frame rate " + std::to_string(numerator) + "/" + std::to_string(denominator) + " is not above 0";
        return false;
    }
    if (fps < kSlowestFrameRate || fps > kFastestFrameRate) {
        *error = "frame rate " + std::to_string(numerator) + "/" + std::to_string(denominator) +
                 " is not one the player plays (one frame a minute to 1000 frames a second)";
        return false;
    }
    // Three tables with 4 bytes per track stand between the header and the frame index; they are
    // the 12 bytes per track counted in tablesEnd.
    reader.Skip(4 * tracks);
    reader.Skip(4 * tracks);
    reader.Skip(4 * tracks);
    // The extra entry will hold the end of the last frame, so that frame i spans offsets[i] to
    // offsets[i + 1] without a special case.
    offsets.resize(u64(frames) + 1);
    if (frames) reader.Read(offsets.data(), 4 * frames);
    // Starting from the end of the tables means the first frame cannot point back into the header
    // or the index.
    u32 previous = static_cast<u32>(tablesEnd);
    for (u32 i = 0; i < frames; ++i) {
        if (Util::Endianness::IsBigEndian) {
            offsets[i] = Reverse(offsets[i]);
        } else {
            u8 b[4];
            std::memcpy(b, &offsets[i], 4);
            offsets[i] = u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24;
        }
        // The lowest bit is not part of the position. It is masked here, in the data rate and in
        // the read order, while the stored word keeps it.
        const u32 at = offsets[i] & ~1u;
        // Equal offsets pass, which allows a frame of no bytes. A step backwards is refused, and
        // the subtractions made later from these offsets rely on that.
        if (at < previous || at > fileSize) {
            *error = "frame " + std::to_string(i + 1) + " lies outside the file";
            return false;
        }
        previous = at;
    }
    offsets[frames] = static_cast<u32>(fileSize);
    // With no frames the list holds just the file size, and the calculation succeeds with 0 bytes,
    // so the frame count needs its own test.
    if (!CalcMaxOneSecondDataRate(offsets, fps, maxOneSecondBytes) || frames == 0) {
        *error = "it has no frames";
        return false;
    }
    // The streamed road hands this same reader on to the read-ahead reader, so it has to stand at
    // the start again. After a refusal it stays where reading stopped.
    reader.SetPosition(0);
    return true;
}

// Frame numbers count from 1 and the runs from 0: {5, 6, 7, 2, 3} becomes {4, 3} and {1, 2}. A
// repeated frame stays in its run, so {5, 5, 6} gives {4, 2}.
void Movie::LoaderTask::CollapseTimeline(const u32* timeline, u32 timelineLength, std::vector<Segment>& runs) {
    runs.clear();
    if (!timeline || timelineLength == 0) return;
    u32 start = timeline[0], previous = timeline[0];
    for (u32 i = 0; i < timelineLength; ++i) {
        const u32 f = timeline[i];
        if (f != previous && f != previous + 1) {
            runs.push_back(Segment{start - 1, previous - start + 1});
            start = f;
        }
        previous = f;
    }
    // The loop stores a run when the next one begins, so the last run is still open here.
    runs.push_back(Segment{start - 1, previous - start + 1});
}

void Movie::LoaderTask::ApplyReadAheadOptimisation(const u32* timeline, u32 timelineLength) {
    std::vector<Segment> runs;
    CollapseTimeline(timeline, timelineLength, runs);
    std::vector<ByteStream::ReadAheadReader::Segment> order;
    if (!runs.empty()) {
        // Everything before the first frame, which is the header and the tables, comes first in
        // the order.
        order.push_back({0, frameOffsets_[0] & ~1u});
        const u32 frames = static_cast<u32>(frameOffsets_.size() - 1);
        for (const Segment& r : runs) {
            // Runs beyond the movie's frames read nothing.
            if (r.start >= frames) continue;
            const u32 end = std::min(r.start + r.length, frames);
            // The run {4, 3} covers offsets[4] to offsets[7]. Index end may equal frames, and the
            // closing file-size entry makes that valid.
            const u32 a = frameOffsets_[r.start] & ~1u, b = frameOffsets_[end] & ~1u;
            order.push_back({a, u64(b) - a});
        }
    }
    // Without a timeline the list is empty. The stream is shared, so the latest acquire decides
    // the order for it.
    readAheadStream_->SetReadOrder(order);
}

void Movie::LoaderTask::Execute() {
    // Returns with isFinished_ still false, so an aborted movie never hands out a handle.
    if (aborted_) return;
    if (!readAheadManager_) {
        File::IFile* file = fileSystem_.OpenFile(fileName_, true);
        const u32 length = static_cast<u32>(file->GetLength());
        // An empty file still gets a one-byte block; the header check below then refuses it as too
        // short.
        fileBuffer_ = Memory::Policies::Large().Alloc(length ? length : 1);
        const u32 read = file->Read(fileBuffer_, length, 0);
        fileSystem_.CloseFile(file);
        if (read != length) Fatal("the file could not be read whole");
        // The kit takes the image's length from its header: the header is checked against the image first.
        ByteStream::MemoryReader image(fileBuffer_, length);
        std::string error;
        u32 unused = 0;
        if (!ExtractFrameIndexTable(image, frameOffsets_, &unused, &error)) Fatal(error.c_str());
        // Swapping with an empty vector gives the memory back, which clear would not promise. The
        // offsets serve the read order, and this road has none.
        std::vector<u32>().swap(frameOffsets_);
        // Must follow the header check, which expects the words in file order and reverses them
        // itself on such a host.
        if (Util::Endianness::IsBigEndian) {
            u32* words = static_cast<u32*>(fileBuffer_);
            for (u32 i = 0; i < length / 4; ++i) words[i] = Reverse(words[i]);
        }
    } else {
        ByteStream::FileReader* fileReader = new ByteStream::FileReader(fileSystem_, fileName_);
        std::string error;
        if (!ExtractFrameIndexTable(*fileReader, frameOffsets_, &oneSecondBytes_, &error)) Fatal(error.c_str());
        ByteStream::ReadAheadReader* stream =
            new ByteStream::ReadAheadReader(fileReader, oneSecondBytes_, *readAheadManager_);
        {
            // Both steps happen under one lock. A SetWrapAround from another thread either comes
            // earlier, and its flag is passed on here, or comes later and finds the stream.
            Thread::ScopedLock lock(*wrapMutex_);
            stream->SetWrapAround(wrapAround_);
            readAheadStream_ = stream;
        }
        BINK_OPEN_OPTIONS options;
        std::memset(&options, 0, sizeof(options));
        options.UserOpen = BinkFileIO::Open;
        // The reader travels as the file name, and BinkFileIO::Open casts it back.
        bink_ = BinkOpenWithOptions(reinterpret_cast<const char*>(readAheadStream_), &options, kStreamedFlags);
        if (!bink_) Fatal(BinkGetError());
    }
    // Set last: other threads use bink_, fileBuffer_ and frameOffsets_ once they see this flag.
    isFinished_ = true;
}

HBINK Movie::LoaderTask::AcquireBinkHandle(const u32* timeline, u32 timelineLength) {
    if (!isFinished_) return nullptr;
    if (!readAheadManager_) {
        HBINK handle = BinkOpen(static_cast<const char*>(fileBuffer_), kWholeFileFlags);
        if (!handle) Fatal(BinkGetError());
        ++refCount_;
        return handle;
    }
    ++refCount_;
    // The one shared handle still carries the state of its previous player, so this field is put
    // back to 0 for the new one.
    bink_->lastdecompframe = 0;
    ApplyReadAheadOptimisation(timeline, timelineLength);
    return bink_;
}

void Movie::LoaderTask::ReleaseBinkHandle(HBINK handle) {
    // A streamed handle stays open for the next player and is closed in the destructor.
    if (!readAheadManager_) BinkClose(handle);
    --refCount_;
}

void Movie::LoaderTask::SetWrapAround(bool wrap) {
    if (!wrapMutex_) {
        wrapAround_ = wrap;
        return;
    }
    Thread::ScopedLock lock(*wrapMutex_);
    wrapAround_ = wrap;
    if (readAheadStream_) readAheadStream_->SetWrapAround(wrap);
}

bool Movie::LoaderTask::IsBlockedOnRead() const {
    if (!wrapMutex_) return false;
    Thread::ScopedLock lock(*wrapMutex_);
    // Before Execute has made the stream there is nothing to wait for, so the answer is false.
    return readAheadStream_ && readAheadStream_->IsBlockedOnRead();
}

// Members are initialised in the order the class declares them, so loaderTask_ exists before the
// runner receives it.
Movie::Movie(File::IFileSystem& fileSystem, const std::string& fileName, Thread::ITaskQueue* taskQueue,
             ByteStream::IReadAheadManager* readAheadManager)
    : fileName_(fileName),
      loaderTask_(new LoaderTask(fileSystem, fileName, readAheadManager)),
      runner_(new Thread::TaskRunner(loaderTask_, taskQueue)) {}

Movie::~Movie() { delete runner_; }

// The runner alone is not enough: an aborted Execute returns without setting the task's own flag.
bool Movie::IsLoaded() const { return runner_->IsFinished() && loaderTask_->IsFinished(); }

bool Movie::IsBlockedOnRead() const { return loaderTask_->IsBlockedOnRead(); }

HBINK Movie::AcquireBinkHandle(const u32* timeline, u32 timelineLength) {
    return loaderTask_->AcquireBinkHandle(timeline, timelineLength);
}

void Movie::ReleaseBinkHandle(HBINK handle) { loaderTask_->ReleaseBinkHandle(handle); }

void Movie::SetReadAheadWrapAround(bool wrap) { loaderTask_->SetWrapAround(wrap); }

}  // namespace Bink
}  // namespace QZCore
