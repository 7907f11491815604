#pragma once
#include "Core/CrossPlat/Thread/Event.h"
#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/CrossPlat/Util/ReferenceCounted.h"

namespace QZCore {
namespace ByteStream {

// The thread that keeps read-ahead streams filled.
class IReadAheadManager : public Util::ReferenceCounted {
public:
    // One stream as the manager sees it.
    class ILoaderState : public Util::ReferenceCounted {
    public:
        explicit ILoaderState(const char* name = "IReadAheadManager::ILoaderState") : ReferenceCounted(name) {}
        virtual ~ILoaderState() {}
        // Loads at most one block.
        virtual void Tick() = 0;
        // The share of blocks not waiting to be loaded, 0 to 1.
        virtual float GetBufferFillRatio() const = 0;
        // The manager's event, signalled whenever the stream has new work for the manager.
        virtual void SetEvent(Thread::Event* event) = 0;
    };

    IReadAheadManager() : ReferenceCounted("IReadAheadManager") {}
    virtual ~IReadAheadManager() {}
    virtual void Insert(ILoaderState* loader) = 0;
    // The loader is deleted later, on the manager's thread.
    virtual void RemoveAndDelete(ILoaderState* loader) = 0;
    virtual Thread::IScheduler& GetThreadScheduler() const = 0;
};

}  // namespace ByteStream
}  // namespace QZCore
