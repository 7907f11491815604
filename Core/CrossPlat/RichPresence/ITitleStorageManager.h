#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace RichPresence {

// Per-user data slots kept by an online title storage.
class ITitleStorageManager {
public:
    virtual u32 GetMaxUserDataSlots() = 0;
    virtual u32 GetMaxUserDataSize() = 0;
    virtual bool SaveUserData(u32 slot, const void* data, u32 size) = 0;
    virtual bool LoadUserData(u32 slot, void* buffer, u32 size) = 0;
    virtual ~ITitleStorageManager() {}
};

}  // namespace RichPresence
}  // namespace QZCore
