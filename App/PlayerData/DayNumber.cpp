#include "App/PlayerData/DayNumber.h"

#include "Core/CrossPlat/Timer/DateTime.h"
#include "Core/CrossPlat/Timer/ITimer.h"

namespace PlayerData {

namespace {
u32 gLastValidDay = 0;
}

u32 TodayDayNumber(const QZCore::Timer::ITimer& timer) {
    const QZCore::Timer::DateTime now(timer.GetLocalTime());
    const QZCore::Timer::DateTime epoch(1900, 0, 0, 0, 0, 0);
    const s32 days = QZCore::Timer::DateTime::DaysBetween(now, epoch);
    u32 day = days < 0 ? 0 : static_cast<u32>(days);
    if (day < gLastValidDay) {
        day = gLastValidDay;
    }
    gLastValidDay = day;
    return day;
}

u8 CurrentHour(const QZCore::Timer::ITimer& timer) {
    return QZCore::Timer::DateTime(timer.GetLocalTime()).GetTime().hour;
}

}  // namespace PlayerData
