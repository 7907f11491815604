#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Timer {
class ITimer;
}
}  // namespace QZCore

namespace PlayerData {

// Whole days from 1 January 1900 to the console's local date. Never negative, and never below the highest
// value returned earlier in this run, so stored dates do not run backwards while the program runs.
u32 TodayDayNumber(const QZCore::Timer::ITimer& timer);

// The hour (0 to 23) of the console's local time.
u8 CurrentHour(const QZCore::Timer::ITimer& timer);

}  // namespace PlayerData
