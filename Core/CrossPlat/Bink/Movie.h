#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "Core/CrossPlat/ByteStream/IReadAheadManager.h"
#include "Core/CrossPlat/ByteStream/IReader.h"
#include "Core/CrossPlat/ByteStream/ReadAheadReader.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/Thread/Mutex.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"

// The video kit's movie handle, as the kit declares it (the game sees no more of the kit).
typedef struct BINK BINK;
typedef BINK* HBINK;

namespace QZCore {
namespace Bink {

// A video file loaded for its players, on a task queue, by one of two roads: without a read-ahead manager
// the whole file is read into memory and every player opens its own kit handle over it; with one, only the
// header and the frame index are read, the file is streamed through a read-ahead reader whose buffer holds
// the largest one-second stretch of frame data, and all players share one handle reading through it.
//
// A file whose header or index cannot be right (signature, length, frame count, frame rate, index past the
// end of the file), that comes up short or that the kit refuses stops the program on the fatal screen with
// the file's name.
class Movie {
public:
    class LoaderTask : public Thread::ITask {
    public:
        // A run of consecutive frames: the first (0-based) and how many.
        struct Segment {
            u32 start;
            u32 length;
        };

        LoaderTask(File::IFileSystem& fileSystem, const std::string& fileName,
                   ByteStream::IReadAheadManager* readAheadManager);
        ~LoaderTask() override;
        LoaderTask(const LoaderTask&) = delete;
        LoaderTask& operator=(const LoaderTask&) = delete;

        void Execute() override;
        void Abort() override { aborted_ = true; }

        // Null until the task has finished.
        HBINK AcquireBinkHandle(const u32* timeline, u32 timelineLength);
        void ReleaseBinkHandle(HBINK handle);
        void SetWrapAround(bool wrap);
        bool IsBlockedOnRead() const;
        bool IsFinished() const { return isFinished_; }
        u32 GetRefCount() const { return refCount_; }
        const std::vector<u32>& GetFrameOffsets() const { return frameOffsets_; }
        ByteStream::ReadAheadReader* GetReadAheadStream() const { return readAheadStream_; }
        // The read-ahead buffer the header asked for (streamed road).
        u32 GetOneSecondBytes() const { return oneSecondBytes_; }

        // Reads the header and the frame index at the reader's position (the start of the file) into
        // `offsets` (F words as stored, then the file size) and the largest one-second data amount; the reader
        // is put back at 0. False with the reason in `error` when the header or index cannot be right.
        static bool ExtractFrameIndexTable(ByteStream::IReaderSeekable& reader, std::vector<u32>& offsets,
                                           u32* maxOneSecondBytes, std::string* error);
        // The most bytes any ceil(fps) consecutive frames occupy. False for a frame rate not above 0 or an
        // empty offset list.
        static bool CalcMaxOneSecondDataRate(const std::vector<u32>& offsets, float fps, u32* bytes);
        // A timeline of 1-based frame numbers as runs of frames read in order.
        static void CollapseTimeline(const u32* timeline, u32 timelineLength, std::vector<Segment>& runs);
        void ApplyReadAheadOptimisation(const u32* timeline, u32 timelineLength);

    private:
        [[noreturn]] void Fatal(const char* what) const;

        File::IFileSystem& fileSystem_;
        std::string fileName_;
        ByteStream::IReadAheadManager* readAheadManager_;
        std::atomic<bool> isFinished_;
        std::atomic<bool> aborted_;
        bool wrapAround_;
        ByteStream::ReadAheadReader* readAheadStream_;
        std::vector<u32> frameOffsets_;
        void* fileBuffer_;
        HBINK bink_;
        u32 refCount_;
        u32 oneSecondBytes_;
        // The wrap-around flag and the reader meet across the loader's thread and the main thread.
        Thread::Mutex* wrapMutex_;
    };

    Movie(File::IFileSystem& fileSystem, const std::string& fileName, Thread::ITaskQueue* taskQueue,
          ByteStream::IReadAheadManager* readAheadManager);
    ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    bool IsLoaded() const;
    bool IsBlockedOnRead() const;
    HBINK AcquireBinkHandle(const u32* timeline, u32 timelineLength);
    void ReleaseBinkHandle(HBINK handle);
    void SetReadAheadWrapAround(bool wrap);
    const std::string& GetFilename() const { return fileName_; }
    LoaderTask* GetLoaderTask() const { return loaderTask_; }

private:
    std::string fileName_;
    LoaderTask* loaderTask_;
    Thread::TaskRunner* runner_;
};

}  // namespace Bink
}  // namespace QZCore
