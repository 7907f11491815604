#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace SaveGame {

// What the save game needs of the reset/power handler: a lock that keeps a reset or power-off waiting while
// the storage is written (it may never return once a reset is pending), and the way to the console's data
// management screen.
class ISaveGuard {
public:
    virtual ~ISaveGuard() {}
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Asks for the console's data management screen; the program ends soon after.
    virtual void ScheduleDataManagerReset() = 0;
};

// The save banner read from the disc, possibly still loading.
class ISaveBannerReader {
public:
    virtual ~ISaveBannerReader() {}
    virtual bool IsReady() const = 0;
    // Valid once ready; null and 0 for a file that could not be read.
    virtual const u8* GetBuffer() const = 0;
    virtual u32 GetLength() const = 0;
};

}  // namespace SaveGame
}  // namespace QZCore
