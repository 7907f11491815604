#pragma once
#include "Core/CrossPlat/Util/ReferenceCounted.h"

namespace QZCore {
namespace Exceptions {
class ExceptionQueue;
}
namespace Locale {
class ITranslator;
}
namespace SaveGame {

// The save-game service: one block of game data kept on the platform's storage. Offsets count from the
// start of the caller's data.
class ISaveGame : public Util::ReferenceCounted {
public:
    // The caller's own check of its data: true when the data may be used (or stored).
    typedef bool (*IntegrityCheck)(const void* data, u32 size);

    ISaveGame() : ReferenceCounted("ISaveGame") {}

    // Loads (or, the first time, creates) the stored data; afterwards the data in memory are the stored
    // ones or a copy of `defaultData`. May block while the player answers a storage dialog.
    virtual void Load(const void* defaultData, u32 dataSize, IntegrityCheck integrityCheck,
                      Exceptions::ExceptionQueue& exceptionQueue, Locale::ITranslator* translator) = 0;
    virtual void Read(void* buffer, u32 size, u32 offset) const = 0;
    // Changes the data in memory; nothing is stored until Flush.
    virtual void Write(const void* buffer, u32 size, u32 offset) = 0;
    // Stores the data when they changed.
    virtual void Flush(Exceptions::ExceptionQueue& exceptionQueue, Locale::ITranslator* translator, bool flag) = 0;
    virtual bool DisplaySavingScreenThisFrame() { return false; }
    virtual bool SavingDisabled() = 0;
    virtual bool NeedsFlush() = 0;
    virtual ~ISaveGame() {}
};

}  // namespace SaveGame
}  // namespace QZCore
