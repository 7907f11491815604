#include "Core/Plat/Thread/Wii/WiiMutex.h"

#include "ConsoleSdk/OS.h"

namespace QZCore {
namespace Thread {

WiiMutex::WiiMutex(const char* name) : name_(name ? name : ""), mutex_(new OSMutex) { OSInitMutex(mutex_); }

WiiMutex::~WiiMutex() { delete mutex_; }

void WiiMutex::Lock() { OSLockMutex(mutex_); }

void WiiMutex::Unlock() { OSUnlockMutex(mutex_); }

}  // namespace Thread
}  // namespace QZCore
