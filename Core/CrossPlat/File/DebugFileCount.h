#pragma once
#include <list>

#include "Core/CrossPlat/Thread/Mutex.h"

namespace QZCore {
namespace File {

// Bookkeeping of the files a platform file system has open and is reading (maxima of 0 mean none; going
// over a maximum has no effect). Names are kept as the caller's pointers and matched by pointer.
class DebugFileCount {
public:
    DebugFileCount(u32 maxConcurrentFilesOpen, u32 maxConcurrentFilesRead, Thread::IScheduler& scheduler);

    void IncNumFilesOpen(const char* fileName);
    void DecNumFilesOpen(const char* fileName);
    void IncNumFilesRead();
    void DecNumFilesRead();

    u32 GetNumFilesOpen();
    u32 GetNumFilesRead();

private:
    [[maybe_unused]] u32 maxConcurrentFilesOpen_;
    [[maybe_unused]] u32 maxConcurrentFilesRead_;
    Thread::Mutex debugMutex_;
    std::list<const char*> openFilenames_;
    u32 numFilesRead_;
};

}  // namespace File
}  // namespace QZCore
