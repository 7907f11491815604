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

// What the fatal stop asks of the thread that only saves: to store what the game kept and the storage does not
// hold yet, on its own stack and taking no lock of the game's code, while the failing thread waits for it.
class IFatalSaveWriter {
public:
    virtual ~IFatalSaveWriter() {}
    // Starts the storing; returns at once. Once only.
    virtual void Start() = 0;
    // Whether the storing has ended.
    virtual bool Ended() const = 0;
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
