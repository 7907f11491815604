#pragma once
#include <atomic>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Thread {
class IScheduler;
class Mutex;
}  // namespace Thread

namespace Util {

// Base of the engine's interfaces and resources. The count is informational only: objects are deleted by
// their owners, never when the count reaches zero. All counts share one mutex, created once the platform's
// scheduler exists; before that (single-threaded start-up) counts change unlocked. Each count change reads
// the mutex once, so a change made while the mutex arrives is either wholly locked or wholly unlocked.
class ReferenceCounted {
public:
    explicit ReferenceCounted(const char* name);
    virtual ~ReferenceCounted();

    void IncRefCount();
    void DecRefCount();
    u32 GetRefCount() const { return refCounter_; }
    const char* GetDebugName() const { return name_; }

    static void CreateMutex(Thread::IScheduler& scheduler);
    static void DestroyMutex();

private:
    const char* name_;
    u32 refCounter_;
    static std::atomic<Thread::Mutex*> gMutex;
};

}  // namespace Util
}  // namespace QZCore
