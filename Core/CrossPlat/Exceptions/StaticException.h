#pragma once
#include <atomic>
#include <string>

#include "Core/CrossPlat/Exceptions/IException.h"

namespace QZCore {
namespace Exceptions {

// A ready-made error dialog with fixed texts and up to three choices. The raiser polls IsChoiceMade and
// GetChoice from its own thread while the main thread delivers the player's choice through Callback; the
// choice is published through atomics, so neither side ever waits for the other.
class StaticException : public IException {
public:
    // The number of choices counts the options up to the first empty one.
    StaticException(Type type, const std::string& title, const std::string& message, const std::string& option1,
                    const std::string& option2, const std::string& option3, Priority priority);
    ~StaticException() override;

    Type GetType() const override { return type_; }
    Priority GetPriority() const override { return priority_; }
    std::string GetTitleText() const override { return title_; }
    std::string GetMessageText() const override { return message_; }
    u32 GetNumChoices() const override { return numChoices_; }
    // The option at `index` (below 3); empty for any other index.
    std::string GetChoiceText(u32 index) const override;
    // The first choice sticks; later calls change nothing.
    void Callback(u32 choice) override;
    void Tick(float dt, Locale::ITranslator* translator) override;

    bool IsChoiceMade();
    u32 GetChoice() const;

private:
    static const u32 kMaxChoices = 3;

    const Type type_;
    const std::string title_;
    const std::string message_;
    const std::string options_[kMaxChoices];
    const u32 numChoices_;
    const Priority priority_;
    // Written once on the main thread (the number first, then the flag) and read on the raiser's.
    std::atomic<bool> isChoiceMade_;
    std::atomic<u32> choiceNum_;
    // What IsChoiceMade last answered (it may be asked from more than one thread).
    std::atomic<bool> calledIsChoiceMade_;
};

}  // namespace Exceptions
}  // namespace QZCore
