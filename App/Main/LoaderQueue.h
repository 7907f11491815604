#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace ByteStream {
class ReadAheadManager;
}
namespace Thread {
class IScheduler;
class ITaskQueue;
}  // namespace Thread
}  // namespace QZCore

// The loader queue: run by the read-ahead manager's thread ("ReadAhead Manager", below-normal priority),
// which refills read-ahead streams and, when none needs data, runs the file loads one at a time.
class LoaderQueue {
public:
    LoaderQueue(u32 stackSize, QZCore::Thread::IScheduler& scheduler);
    ~LoaderQueue();
    LoaderQueue(const LoaderQueue&) = delete;
    LoaderQueue& operator=(const LoaderQueue&) = delete;

    QZCore::Thread::ITaskQueue* GetQueue() const;
    QZCore::ByteStream::ReadAheadManager* GetReadAheadManager() const { return manager_; }

private:
    QZCore::ByteStream::ReadAheadManager* manager_;
};
