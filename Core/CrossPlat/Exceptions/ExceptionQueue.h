#pragma once
#include <list>

#include "Core/CrossPlat/Exceptions/IException.h"
#include "Core/CrossPlat/Thread/Mutex.h"

namespace QZCore {
namespace Exceptions {

// The process-wide queue of player-visible errors, most important first (first in, first out among equal
// priorities). The queue holds one reference count per queued entry but never deletes an exception: the
// raiser creates, inserts, removes and deletes its own.
//
// The consumer (main thread, once per frame): AcquireFirstException; when it returns an exception, show and
// tick it, pass the player's choice to its Callback, then ReleaseException with the same pointer. The
// queue's mutex stays held between the two, so raisers on other threads wait for the frame's handling. The
// mutex is recursive: a Callback may Remove its own exception.
class ExceptionQueue : public Util::ReferenceCounted {
public:
    explicit ExceptionQueue(Thread::IScheduler& threadScheduler);
    ~ExceptionQueue() override;
    ExceptionQueue(const ExceptionQueue&) = delete;
    ExceptionQueue& operator=(const ExceptionQueue&) = delete;

    // Queues the exception after every queued one of greater or equal priority. There is no duplicate
    // check: inserting the same object twice queues it twice.
    void Insert(IException& exception);
    // Takes out the first entry that is this very object; an object that is not queued is ignored.
    void Remove(IException& exception);
    // Null (mutex free) when the queue is empty; otherwise the first exception, with the mutex held until
    // ReleaseException.
    IException* AcquireFirstException();
    // Frees the mutex taken by AcquireFirstException; null does nothing.
    void ReleaseException(IException* exception);

private:
    std::list<IException*> queue_;
    Thread::Mutex mutex_;
};

}  // namespace Exceptions
}  // namespace QZCore
