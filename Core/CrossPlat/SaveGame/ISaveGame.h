#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Exceptions {
class ExceptionQueue;
}
namespace Locale {
class ITranslator;
}
namespace SaveGame {

// The save-game service: one block of game data kept on the console's storage. Offsets count from the
// start of the caller's data.
class ISaveGame {
public:
    // The caller's own check of a record read back (or about to be written); false refuses it.
    typedef bool (*IntegrityCheck)(void* data, u32 size);

    // Loads the stored data, or takes defaultData when nothing valid is stored; raises the storage dialogs
    // into the queue. Runs on the save-game queue.
    virtual void Load(const void* defaultData, u32 dataSize, IntegrityCheck integrityCheck,
                      Exceptions::ExceptionQueue* exceptionQueue, Locale::ITranslator* translator) = 0;
    virtual void Read(void* buffer, u32 size, u32 offset) const = 0;
    virtual void Write(const void* buffer, u32 size, u32 offset) = 0;
    // Writes what Write changed to the storage. Runs on the save-game queue.
    virtual void Flush(Exceptions::ExceptionQueue* exceptionQueue, Locale::ITranslator* translator, bool flag) = 0;
    virtual bool DisplaySavingScreenThisFrame() { return false; }
    virtual bool SavingDisabled() const = 0;
    virtual bool NeedsFlush() const = 0;
    virtual ~ISaveGame() {}
};

}  // namespace SaveGame
}  // namespace QZCore
