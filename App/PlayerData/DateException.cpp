#include "App/PlayerData/DateException.h"

#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/Timer/DateTime.h"
#include "Core/CrossPlat/Timer/ITimer.h"
#include "Core/CrossPlat/Util/StringFunc.h"

namespace PlayerData {

DateException::DateException(const Services& services)
    : services_(services),
      exceptionQueue_(services.exceptionQueue),
      isChoiceMade_(false),
      choiceNum_(0),
      calledIsChoiceMade_(false) {
    if (exceptionQueue_ != nullptr) {
        exceptionQueue_->Insert(*this);
    }
}

DateException::~DateException() {
    if (!isChoiceMade_ && exceptionQueue_ != nullptr) {
        exceptionQueue_->Remove(*this);
    }
}

std::string DateException::Text(const std::string& key) const {
    return services_.keyText ? services_.keyText(key) : std::string();
}

std::string DateException::GetTitleText() const { return Text("NAND.TIME_TITLE"); }

std::string DateException::GetMessageText() const {
    std::string message = Text("NAND.TIME");
    message += "\n\n";
    if (services_.timer == nullptr) {
        return message;
    }
    const QZCore::Timer::DateTime now(services_.timer->GetLocalTime());
    const QZCore::Timer::DateTime::Date date = now.GetDate();
    const QZCore::Timer::DateTime::Time time = now.GetTime();
    char key[254];
    QZCore::Util::Func::CStrPrintf(key, "SYSTEM.DAY_L_%i", static_cast<int>(date.dayOfWeek));
    message += Text(key);
    // The clock counts the days of the month from 0; the player reads them from 1.
    char day[16];
    QZCore::Util::Func::CStrPrintf(day, ", %d ", static_cast<int>(date.day) + 1);
    message += day;
    QZCore::Util::Func::CStrPrintf(key, "SYSTEM.MONTH_L_%i", static_cast<int>(date.month));
    message += Text(key);
    char rest[64];
    QZCore::Util::Func::CStrPrintf(rest, " %d\n %d:%02d:%02d", static_cast<int>(date.year), static_cast<int>(time.hour),
                                   static_cast<int>(time.min), static_cast<int>(time.sec));
    message += rest;
    return message;
}

std::string DateException::GetChoiceText(u32 index) const {
    return Text(index == 1 ? "NAND.CALENDER" : "NAND.CONFIRM");
}

void DateException::Callback(u32 choice) {
    if (isChoiceMade_) {
        return;
    }
    if (choice == 1) {
        // The program leaves through the reset handler; the question stays queued until then.
        if (services_.resetToCalendar) {
            services_.resetToCalendar();
        }
        return;
    }
    choiceNum_ = choice;
    isChoiceMade_ = true;
    if (exceptionQueue_ != nullptr) {
        exceptionQueue_->Remove(*this);
    }
}

bool DateException::IsChoiceMade() {
    calledIsChoiceMade_ = isChoiceMade_;
    return isChoiceMade_;
}

}  // namespace PlayerData
