#pragma once
#include "Core/CrossPlat/Util/ReferenceCounted.h"

namespace QZCore {
namespace Thread {

// A unit of background work, run by a task queue's thread (or by a platform thread directly).
class ITask : public Util::ReferenceCounted {
public:
    explicit ITask(const char* name = "ITask") : ReferenceCounted(name) {}
    virtual ~ITask() {}
    virtual void Execute() = 0;
    // A task that can stop early overrides this and makes Execute return soon.
    virtual void Abort() {}
};

}  // namespace Thread
}  // namespace QZCore
