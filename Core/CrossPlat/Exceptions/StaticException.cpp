#include "Core/CrossPlat/Exceptions/StaticException.h"

namespace QZCore {
namespace Exceptions {

namespace {
u32 CountChoices(const std::string& option1, const std::string& option2, const std::string& option3) {
    if (option1.empty()) return 0;
    if (option2.empty()) return 1;
    if (option3.empty()) return 2;
    return 3;
}
}  // namespace

StaticException::StaticException(Type type, const std::string& title, const std::string& message,
                                 const std::string& option1, const std::string& option2, const std::string& option3,
                                 Priority priority)
    : type_(type),
      title_(title),
      message_(message),
      options_{option1, option2, option3},
      numChoices_(CountChoices(option1, option2, option3)),
      priority_(priority),
      isChoiceMade_(false),
      choiceNum_(0),
      calledIsChoiceMade_(false) {}

StaticException::~StaticException() {}

std::string StaticException::GetChoiceText(u32 index) const {
    if (index >= kMaxChoices) return std::string();
    return options_[index];
}

void StaticException::Callback(u32 choice) {
    // Choices come from the one consumer of the exception queue, so the first one cannot be overtaken.
    if (isChoiceMade_.load(std::memory_order_acquire)) return;
    choiceNum_.store(choice, std::memory_order_relaxed);
    isChoiceMade_.store(true, std::memory_order_release);
}

void StaticException::Tick(float, Locale::ITranslator*) {}

bool StaticException::IsChoiceMade() {
    const bool made = isChoiceMade_.load(std::memory_order_acquire);
    calledIsChoiceMade_.store(made, std::memory_order_relaxed);
    return made;
}

u32 StaticException::GetChoice() const {
    // Read after IsChoiceMade has returned true, which orders it after the choice was stored.
    return choiceNum_.load(std::memory_order_relaxed);
}

}  // namespace Exceptions
}  // namespace QZCore
