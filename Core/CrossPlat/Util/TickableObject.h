#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Util {

// Anything ticked once per frame: initialised on its first tick (in the same call as its first ObjectTick),
// ticked until ObjectTick reports completion, then finalised once (in the same call as its last ObjectTick).
// A complete object is not ticked again; while paused nothing runs at all.
class TickableObject {
public:
    TickableObject() : doneInit_(false), paused_(false), isComplete_(0) {}
    virtual ~TickableObject() {}

    // Returns true when the object is complete (after this tick or an earlier one).
    bool Tick(float dt) {
        if (!paused_ && isComplete_ != 1) {
            if (!doneInit_) {
                Initialise();
                doneInit_ = true;
            }
            isComplete_ = (ObjectTick(dt) == 1) ? 1 : 0;
            if (isComplete_ == 1) Finalise();
        }
        return isComplete_ == 1;
    }

    // Set and cleared by the owner.
    void SetPaused(bool paused) { paused_ = paused; }
    bool IsPaused() const { return paused_; }
    bool IsComplete() const { return isComplete_ == 1; }
    bool IsInitialised() const { return doneInit_; }

protected:
    virtual void Initialise() {}
    virtual void Finalise() {}
    // 1 means complete.
    virtual u32 ObjectTick(float dt) = 0;

    // Lets a complete object run again: the next Tick ticks it, starting with Initialise since Finalise has
    // run. An object that is not complete keeps its state (it is not initialised a second time).
    void ClearCompletion() {
        if (isComplete_ == 1) {
            isComplete_ = 0;
            doneInit_ = false;
        }
    }

private:
    bool doneInit_;
    bool paused_;
    u32 isComplete_;
};

}  // namespace Util
}  // namespace QZCore
