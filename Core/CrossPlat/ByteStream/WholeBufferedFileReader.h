#pragma once
#include <atomic>
#include <string>

#include "Core/CrossPlat/ByteStream/IReader.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/Thread/Mutex.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"

namespace QZCore {
namespace ByteStream {

// Loads one whole file into memory in the background on a task queue (or at once without a queue); poll
// IsReady() and use nothing else before it returns true. A file that is missing or cannot be read whole is
// a failed load: length 0 and no buffer.
class WholeBufferedFileReader : public IReaderMemoryMapped {
public:
    // Into a block allocated from the policy (owned by the reader until ClaimBuffer).
    WholeBufferedFileReader(File::IFileSystem& fileSystem, const std::string& fileName, Thread::ITaskQueue* loaderQueue,
                            const Memory::Policy& policy);
    // Into the caller's memory of memSize bytes; a file longer than that is a failed load.
    WholeBufferedFileReader(File::IFileSystem& fileSystem, const std::string& fileName, void* mem, u32 memSize,
                            Thread::ITaskQueue* loaderQueue);
    ~WholeBufferedFileReader() override;
    WholeBufferedFileReader(const WholeBufferedFileReader&) = delete;
    WholeBufferedFileReader& operator=(const WholeBufferedFileReader&) = delete;

    bool IsReady() const override;
    u64 GetLength() const override;
    const void* GetBuffer() const override;
    // Stops on a request beyond the available bytes.
    u32 Read(void* buffer, u32 length) override;
    u64 GetPosition() const override { return position_; }
    void SetPosition(u64 position) override { position_ = position; }
    // Hands the block to the caller, who frees it with Memory::Policy::Free; GetBuffer then returns null.
    void* ClaimBuffer();

    class LoaderTask : public Thread::ITask {
    public:
        LoaderTask(File::IFileSystem& fileSystem, const std::string& fileName);
        ~LoaderTask() override;
        virtual u32 GetLength() const = 0;
        virtual void* GetBuffer() const = 0;
        virtual void* ClaimBuffer() = 0;

    protected:
        File::IFileSystem& fileSystem_;
        std::string fileName_;
        char debugObjectName_[128];
    };

    class AllocLoaderTask : public LoaderTask {
    public:
        AllocLoaderTask(File::IFileSystem& fileSystem, const std::string& fileName, const Memory::Policy& policy);
        ~AllocLoaderTask() override;
        void Execute() override;
        u32 GetLength() const override { return bufferSize_; }
        void* GetBuffer() const override { return buffer_; }
        void* ClaimBuffer() override;

    private:
        const Memory::Policy& policy_;
        u32 bufferSize_;
        void* buffer_;
        bool isFinished_;
    };

    // Writes into memory the caller owns, so once aborted (its reader destroyed) it writes nothing more: an
    // abort waits for a read in progress to end, on a mutex of the platform's scheduler (without one, as
    // before the platform is up, nothing runs beside the caller and nothing is locked).
    class MemLoaderTask : public LoaderTask {
    public:
        MemLoaderTask(File::IFileSystem& fileSystem, const std::string& fileName, void* mem, u32 memSize);
        ~MemLoaderTask() override;
        void Execute() override;
        void Abort() override;
        u32 GetLength() const override { return fileLength_; }
        void* GetBuffer() const override { return buffer_; }
        void* ClaimBuffer() override;

    private:
        bool isFinished_;
        u32 bufferSize_;
        void* buffer_;
        u32 fileLength_;
        Thread::Mutex* writeMutex_;
        std::atomic<bool> aborted_;
    };

private:
    LoaderTask* loaderTask_;
    Thread::TaskRunner* runner_;
    u64 position_;
};

}  // namespace ByteStream
}  // namespace QZCore
