#pragma once
#include <string>

#include "Core/CrossPlat/Thread/IScheduler.h"

struct OSMutex;

namespace QZCore {
namespace Thread {

// A named recursive mutex over the console's operating-system mutex. The name is copied.
class WiiMutex : public IMutex {
public:
    explicit WiiMutex(const char* name);
    ~WiiMutex() override;
    WiiMutex(const WiiMutex&) = delete;
    WiiMutex& operator=(const WiiMutex&) = delete;

    void Lock() override;
    void Unlock() override;
    const std::string& GetName() const { return name_; }

private:
    std::string name_;
    OSMutex* mutex_;
};

}  // namespace Thread
}  // namespace QZCore
