#include "Core/CrossPlat/Util/ReferenceCounted.h"

#include "Core/CrossPlat/Thread/Mutex.h"

namespace QZCore {
namespace Util {

Thread::Mutex* ReferenceCounted::gMutex = nullptr;

ReferenceCounted::ReferenceCounted(const char* name) : name_(name), refCounter_(0) {}

ReferenceCounted::~ReferenceCounted() {
    if (gMutex) {
        gMutex->Lock();
        gMutex->Unlock();
    }
}

void ReferenceCounted::IncRefCount() {
    if (gMutex) gMutex->Lock();
    ++refCounter_;
    if (gMutex) gMutex->Unlock();
}

void ReferenceCounted::DecRefCount() {
    if (gMutex) gMutex->Lock();
    --refCounter_;
    if (gMutex) gMutex->Unlock();
}

void ReferenceCounted::CreateMutex(Thread::IScheduler& scheduler) {
    if (!gMutex) gMutex = new Thread::Mutex(scheduler, "ReferenceCounted");
}

void ReferenceCounted::DestroyMutex() {
    Thread::Mutex* m = gMutex;
    gMutex = nullptr;
    delete m;
}

}  // namespace Util
}  // namespace QZCore
