#pragma once
#include "App/PlayerData/PlayerDataServices.h"
#include "Core/CrossPlat/Exceptions/IException.h"

namespace PlayerData {

// Asks the player to confirm the console's date and time before a save record with a doubtful last-save
// date is accepted. Choice 0 confirms; choice 1 leaves for the console's calendar settings.
class DateException : public QZCore::Exceptions::IException {
public:
    // Inserts itself into the services' exception queue.
    explicit DateException(const Services& services);
    ~DateException() override;

    Type GetType() const override { return SAVE; }
    Priority GetPriority() const override { return NORMAL; }
    std::string GetTitleText() const override;
    std::string GetMessageText() const override;
    u32 GetNumChoices() const override { return 2; }
    std::string GetChoiceText(u32 index) const override;
    void Callback(u32 choice) override;
    void Tick(float, QZCore::Locale::ITranslator*) override {}
    bool IsFinishedProcessing() const override { return false; }

    bool IsChoiceMade();

private:
    std::string Text(const std::string& key) const;

    Services services_;
    QZCore::Exceptions::ExceptionQueue* exceptionQueue_;
    bool isChoiceMade_;
    u32 choiceNum_;
    bool calledIsChoiceMade_;
};

}  // namespace PlayerData
