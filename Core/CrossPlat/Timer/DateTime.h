#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Timer {

class ITimer;

// A calendar date-time counted in whole seconds since 2001-01-01 00:00:00 on the proleptic Gregorian
// calendar (no time zones, no leap seconds). Earlier date-times are negative.
class DateTime {
public:
    struct Date {
        u16 year;
        u8 month;      // 0 = January
        u8 day;        // 0 = first day of the month
        u8 dayOfWeek;  // 0 = Sunday
    };
    struct Time {
        u8 hour;
        u8 min;
        u8 sec;
    };
    // Where a date-time comes from; the clock's local time is the only source.
    enum DateTimeSource {
        SOURCE_LOCAL_TIME = 0,
    };

    // The timer's local time now.
    DateTime(const ITimer& timer, DateTimeSource source);
    // Fields are not validated: a month of 12 or more wraps, a day past the month's end runs on into the next.
    DateTime(u32 year, u32 month, u32 day, u8 hour, u8 minute, u8 second);
    explicit DateTime(s64 ticks) : ticks_(ticks) {}

    s64 GetTicks() const { return ticks_; }
    Date GetDate() const;
    Time GetTime() const;

    // Whole days from b to a, truncated toward zero.
    static s32 DaysBetween(const DateTime& a, const DateTime& b);
    static s64 DateTimeToTicks(u32 year, u32 month, u32 day, u8 hour, u8 minute, u8 second);
    static void TicksToDate(s64 ticks, Date* date);

private:
    s64 ticks_;
};

}  // namespace Timer
}  // namespace QZCore
