#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Display {

// Points in the graphics processor's command stream: a callback runs (at interrupt time on the console)
// once the processor has passed the point where it was added.
class IGPSyncQueue {
public:
    class IGPSyncQueueCallback {
    public:
        virtual ~IGPSyncQueueCallback() {}
        virtual void Execute(u32 param) = 0;
    };

    // A wait token: a thread blocks on it until someone signals it.
    class IToken {
    public:
        virtual ~IToken() {}
        virtual void Signal() = 0;
    };

    virtual void AddCallback(IGPSyncQueueCallback& callback, u32 param) = 0;
    virtual void AddCallbackLite(IGPSyncQueueCallback& callback, u32 param) = 0;
    // Drops the callback's pending entries; true when there were any.
    virtual bool RemoveCallback(IGPSyncQueueCallback& callback) = 0;
    // Grows by one per displayed frame.
    virtual u32 GetCurrentFrame() const = 0;
    virtual IToken* CreateToken() const = 0;
    virtual void DestroyToken(IToken* token) const = 0;
    // Blocks until the token is signalled; a null token returns at once.
    virtual void WaitOnToken(IToken* token) const = 0;
    virtual ~IGPSyncQueue() {}
};

}  // namespace Display
}  // namespace QZCore
