#pragma once
#include "Core/CrossPlat/Thread/IScheduler.h"

namespace QZCore {
namespace Thread {

// Owning handle of a platform auto-reset event.
class Event {
public:
    explicit Event(IScheduler& scheduler);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Signal() { event_->Signal(); }
    void Wait() { event_->Wait(); }

private:
    IScheduler& threadScheduler_;
    IEvent* event_;
};

}  // namespace Thread
}  // namespace QZCore
