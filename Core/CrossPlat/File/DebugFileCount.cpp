/*
 * Keeps a mutex-guarded list of open file names and a counter of reads in progress. The Inc and
 * Dec calls are meant to be paired around an open or a read, and the getters return the figures of
 * that moment. Each method takes the same mutex for its whole body.
 */
#include "Core/CrossPlat/File/DebugFileCount.h"

namespace QZCore {
namespace File {

DebugFileCount::DebugFileCount(u32 maxConcurrentFilesOpen, u32 maxConcurrentFilesRead, Thread::IScheduler& scheduler)
    : maxConcurrentFilesOpen_(maxConcurrentFilesOpen),
      maxConcurrentFilesRead_(maxConcurrentFilesRead),
      debugMutex_(scheduler, "DebugFileCount"),
      numFilesRead_(0) {}

void DebugFileCount::IncNumFilesOpen(const char* fileName) {
    Thread::ScopedLock lock(debugMutex_);
    openFilenames_.push_back(fileName);
}

void DebugFileCount::DecNumFilesOpen(const char* fileName) {
    Thread::ScopedLock lock(debugMutex_);
    for (auto it = openFilenames_.begin(); it != openFilenames_.end(); ++it) {
        // Erases one match only: a name pointer added twice still counts once after the first
        // removal. A pointer not in the list changes nothing.
        if (*it == fileName) {
            openFilenames_.erase(it);
            return;
        }
    }
}

void DebugFileCount::IncNumFilesRead() {
    Thread::ScopedLock lock(debugMutex_);
    ++numFilesRead_;
}

void DebugFileCount::DecNumFilesRead() {
    Thread::ScopedLock lock(debugMutex_);
    // The counter is unsigned, so taking one from 0 would wrap to the largest value.
    if (numFilesRead_) --numFilesRead_;
}

u32 DebugFileCount::GetNumFilesOpen() {
    Thread::ScopedLock lock(debugMutex_);
    return static_cast<u32>(openFilenames_.size());
}

u32 DebugFileCount::GetNumFilesRead() {
    Thread::ScopedLock lock(debugMutex_);
    return numFilesRead_;
}

}  // namespace File
}  // namespace QZCore
