/*
 * Creates and destroys the platform event while holding a scheduler reference, which is taken
 * first and dropped last.
 */
#include "Core/CrossPlat/Thread/Event.h"

namespace QZCore {
namespace Thread {

Event::Event(IScheduler& scheduler) : threadScheduler_(scheduler), event_(nullptr) {
    threadScheduler_.IncRefCount();
    event_ = threadScheduler_.CreateEvent();
}

Event::~Event() {
    threadScheduler_.DestroyEvent(event_);
    threadScheduler_.DecRefCount();
}

}  // namespace Thread
}  // namespace QZCore
