#pragma once
#include <string>

#include "Core/CrossPlat/Util/ReferenceCounted.h"

namespace QZCore {
namespace Locale {
class ITranslator;
}
namespace Exceptions {

// A condition the player must act on (disc, save storage, controller), shown on the error screen while it
// is queued in the ExceptionQueue. Not a language exception: nothing is thrown.
class IException : public Util::ReferenceCounted {
public:
    enum Type {
        DISC = 0,
        SAVE = 1,
        INPUT = 2,
    };
    enum Priority {
        LOWEST = 0,
        BELOW_NORMAL = 1,
        NORMAL = 2,
        ABOVE_NORMAL = 3,
        HIGHEST = 4,
    };

    IException() : ReferenceCounted("IException") {}

    virtual Type GetType() const = 0;
    // Called by the queue while it holds its mutex: must not touch the queue.
    virtual Priority GetPriority() const = 0;
    virtual std::string GetTitleText() const = 0;
    virtual std::string GetMessageText() const = 0;
    // 0 to 3.
    virtual u32 GetNumChoices() const = 0;
    virtual std::string GetChoiceText(u32 index) const = 0;
    // The player's choice; runs on the thread that holds the queue's mutex and may remove the exception.
    virtual void Callback(u32 /*choice*/) {}
    // True when the exception draws itself instead of the error screen.
    virtual bool UseOwnRendering() const { return false; }
    virtual bool UseBigMessageBox() const { return false; }
    virtual void Tick(float dt, Locale::ITranslator* translator) = 0;
    virtual bool IsFinishedProcessing() const { return false; }
    virtual ~IException() {}
};

}  // namespace Exceptions
}  // namespace QZCore
