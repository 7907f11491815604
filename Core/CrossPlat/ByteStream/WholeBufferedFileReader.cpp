/*
 * Loads a whole file into memory through a task and then serves reads from that memory. A
 * constructor makes the task, for memory it allocates or for memory of the caller, and hands it to
 * a runner with the queue. Length, buffer and reads go through the runner's finished check first,
 * so results are not used while the load may still be writing them. A file that cannot be loaded
 * whole ends as a finished load of length zero.
 */
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"

#include <cstdio>
#include <cstring>

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Util/StringFunc.h"

namespace QZCore {
namespace ByteStream {

WholeBufferedFileReader::LoaderTask::LoaderTask(File::IFileSystem& fileSystem, const std::string& fileName)
    : ITask(debugObjectName_), fileSystem_(fileSystem), fileName_(fileName) {
    Util::Func::CStrPrintf(debugObjectName_, "WholeBufferedFileReader::LoaderTask %s", fileName.c_str());
    // Held until the destructor, so the file system stays alive while the task waits in a queue.
    fileSystem_.IncRefCount();
}

WholeBufferedFileReader::LoaderTask::~LoaderTask() { fileSystem_.DecRefCount(); }

WholeBufferedFileReader::AllocLoaderTask::AllocLoaderTask(File::IFileSystem& fileSystem, const std::string& fileName,
                                                          const Memory::Policy& policy)
    : LoaderTask(fileSystem, fileName), policy_(policy), bufferSize_(0), buffer_(nullptr), isFinished_(false) {}

// Frees the loaded file unless ClaimBuffer took it; buffer_ is null then, as it is after a failed
// load.
WholeBufferedFileReader::AllocLoaderTask::~AllocLoaderTask() { Memory::Policy::Free(buffer_); }

void WholeBufferedFileReader::AllocLoaderTask::Execute() {
    File::IFile* file = fileSystem_.OpenFile(fileName_, false);
    if (file) {
        u64 length = file->GetLength();
        // Sizes are kept in 32 bits: a length of 4294967296 would become 0 in the cast below.
        if (length > 0xFFFFFFFFu) {
            std::fprintf(stderr, "WholeBufferedFileReader: %s is too long to load\n", fileName_.c_str());
        } else if (length > 0) {
            u32 size = static_cast<u32>(length);
            void* buffer = policy_.Alloc(size);
            // The members are set only after a full read. With 4999 of 5000 bytes delivered, the
            // buffer is freed and the length stays 0.
            if (file->Read(buffer, size, 0) == size) {
                buffer_ = buffer;
                bufferSize_ = size;
            } else {
                std::fprintf(stderr, "WholeBufferedFileReader: %s could not be read whole\n", fileName_.c_str());
                Memory::Policy::Free(buffer);
            }
        }
        fileSystem_.CloseFile(file);
    }
    // Set last, when the results are in place, and on failure too, so that a waiting caller gets
    // an end either way.
    isFinished_ = true;
}

void* WholeBufferedFileReader::AllocLoaderTask::ClaimBuffer() {
    void* buffer = buffer_;
    buffer_ = nullptr;
    return buffer;
}

WholeBufferedFileReader::MemLoaderTask::MemLoaderTask(File::IFileSystem& fileSystem, const std::string& fileName,
                                                      void* mem, u32 memSize)
    : LoaderTask(fileSystem, fileName),
      isFinished_(false),
      bufferSize_(memSize),
      buffer_(mem),
      fileLength_(0),
      writeMutex_(nullptr),
      aborted_(false) {
    if (Thread::IScheduler* scheduler = Debug::Assert::GetThreadScheduler()) {
        writeMutex_ = new Thread::Mutex(*scheduler, "WholeBufferedFileReader");
    }
}

WholeBufferedFileReader::MemLoaderTask::~MemLoaderTask() { delete writeMutex_; }

// Holds the mutex from the check of aborted_ until the file is closed. An abort thus comes either
// before the read, which is then skipped, or after it has ended.
void WholeBufferedFileReader::MemLoaderTask::Execute() {
    Thread::ScopedLock lock(writeMutex_);
    if (!aborted_) {
        File::IFile* file = fileSystem_.OpenFile(fileName_, false);
        if (file) {
            u64 length = file->GetLength();
            // Compared in 64 bits before the casts; a length that passes is at most bufferSize_
            // and so fits in 32 bits.
            if (length > bufferSize_) {
                std::fprintf(stderr, "WholeBufferedFileReader: %s (%llu bytes) does not fit in %u bytes\n",
                             fileName_.c_str(), (unsigned long long)length, bufferSize_);
            } else if (length > 0 && file->Read(buffer_, static_cast<u32>(length), 0) == length) {
                fileLength_ = static_cast<u32>(length);
            }
            fileSystem_.CloseFile(file);
        }
    }
    isFinished_ = true;
}

// Waits for a read in progress to leave the mutex; after the return the task does not write to the
// caller's memory, which may then be released.
void WholeBufferedFileReader::MemLoaderTask::Abort() {
    Thread::ScopedLock lock(writeMutex_);
    aborted_ = true;
}

// The memory is the caller's own and this task never frees it; claiming only makes the reader
// forget it.
void* WholeBufferedFileReader::MemLoaderTask::ClaimBuffer() {
    void* buffer = buffer_;
    buffer_ = nullptr;
    return buffer;
}

WholeBufferedFileReader::WholeBufferedFileReader(File::IFileSystem& fileSystem, const std::string& fileName,
                                                 Thread::ITaskQueue* loaderQueue, const Memory::Policy& policy)
    : loaderTask_(new AllocLoaderTask(fileSystem, fileName, policy)), runner_(nullptr), position_(0) {
    runner_ = new Thread::TaskRunner(loaderTask_, loaderQueue);
}

WholeBufferedFileReader::WholeBufferedFileReader(File::IFileSystem& fileSystem, const std::string& fileName, void* mem,
                                                 u32 memSize, Thread::ITaskQueue* loaderQueue)
    : loaderTask_(new MemLoaderTask(fileSystem, fileName, mem, memSize)), runner_(nullptr), position_(0) {
    runner_ = new Thread::TaskRunner(loaderTask_, loaderQueue);
}

// Deletes only the runner: loaderTask_ was handed to it and must not be deleted here as well.
WholeBufferedFileReader::~WholeBufferedFileReader() { delete runner_; }

bool WholeBufferedFileReader::IsReady() const { return runner_->IsFinished(); }

u64 WholeBufferedFileReader::GetLength() const {
    runner_->CheckCalledIsFinished();
    return loaderTask_->GetLength();
}

const void* WholeBufferedFileReader::GetBuffer() const {
    runner_->CheckCalledIsFinished();
    return loaderTask_->GetBuffer();
}

u32 WholeBufferedFileReader::Read(void* buffer, u32 length) {
    runner_->CheckCalledIsFinished();
    u64 total = loaderTask_->GetLength();
    const u8* data = static_cast<const u8*>(loaderTask_->GetBuffer());
    // Testing position_ <= total first keeps the subtraction from wrapping below zero. At 4996 of
    // 5000, 4 bytes remain, so a request for 5 stops the program.
    QZ_ASSERT_MSG((data || length == 0) && position_ <= total && total - position_ >= length,
                  "WholeBufferedFileReader: reading %u bytes at %llu of %llu", length, (unsigned long long)position_,
                  (unsigned long long)total);
    // For a zero length both pointers may be null, which memcpy does not allow.
    if (length) std::memcpy(buffer, data + position_, length);
    position_ += length;
    return length;
}

// Valid only once the load has finished. Afterwards a Read of more than zero bytes stops the
// program, since the buffer is gone.
void* WholeBufferedFileReader::ClaimBuffer() {
    runner_->CheckCalledIsFinished();
    return loaderTask_->ClaimBuffer();
}

}  // namespace ByteStream
}  // namespace QZCore
