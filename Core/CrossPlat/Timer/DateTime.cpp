/*
 * Converts between calendar fields and a signed count of seconds from 2001-01-01. The year 2001
 * opens a 400-year Gregorian cycle, so both directions split the years into blocks of 400, 100, 4
 * and 1, in which a leap day can only lengthen the last year of a block. Months and days are
 * zero-based, and negative counts are moved up to the start of their cycle or day before fields
 * are taken.
 */
#include "Core/CrossPlat/Timer/DateTime.h"

#include "Core/CrossPlat/Timer/ITimer.h"

namespace QZCore {
namespace Timer {

namespace {

const s64 kSecondsPerDay = 86400;
const s64 kDaysPer400Years = 146097;
const s64 kDaysPer100Years = 36524;
const s64 kDaysPer4Years = 1461;

const u8 kMonthLengths[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};
const u16 kDaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

int IsLeap(s64 year) { return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0; }

}  // namespace

DateTime::DateTime(const ITimer& timer, DateTimeSource) : ticks_(timer.GetLocalTime()) {}

DateTime::DateTime(u32 year, u32 month, u32 day, u8 hour, u8 minute, u8 second)
    : ticks_(DateTimeToTicks(year, month, day, hour, minute, second)) {}

s64 DateTime::DateTimeToTicks(u32 year, u32 month, u32 day, u8 hour, u8 minute, u8 second) {
    const s64 y = year;
    s64 days;
    // Up to 2000 the cycle count must round away from zero: 1601 to 2000 all give (2400 - y) / 400
    // = 1, so their base lies one whole cycle before the epoch.
    if (y > 2000) {
        days = ((y - 2001) / 400) * kDaysPer400Years;
    } else {
        days = -((2400 - y) / 400) * kDaysPer400Years;
    }
    // Year 0 would leave a remainder of -1; adding 400 turns it into 399, the last year of a
    // cycle.
    const s64 inCycle = (((y - 1) % 400) + 400) % 400;
    days += (inCycle / 100) * kDaysPer100Years + ((inCycle % 100) / 4) * kDaysPer4Years + ((inCycle % 100) % 4) * 365;
    days += kDaysBeforeMonth[IsLeap(y)][month % 12];
    days += day;
    return days * kSecondsPerDay + static_cast<s64>(hour) * 3600 + static_cast<s64>(minute) * 60 + second;
}

void DateTime::TicksToDate(s64 ticks, Date* date) {
    // Whole 400-year cycles first (each starts on the same weekday), so that the rest is not negative.
    const s64 cycleSeconds = kDaysPer400Years * kSecondsPerDay;
    s64 cycles = ticks / cycleSeconds;
    s64 rest = ticks % cycleSeconds;
    if (rest < 0) {
        rest += cycleSeconds;
        --cycles;
    }
    const s64 days = rest / kSecondsPerDay;
    date->dayOfWeek = static_cast<u8>((days + 1) % 7);

    s64 year = 2001 + 400 * cycles;
    s64 r = days;
    // Day 146096 ends the cycle's extra leap day: 146096 / 36524 is 4, one century too many, so it
    // is put in the fourth century by hand.
    if (r == kDaysPer400Years - 1) {
        year += 300;
        r -= 3 * kDaysPer100Years;
    } else {
        year += 100 * (r / kDaysPer100Years);
        r %= kDaysPer100Years;
    }
    year += 4 * (r / kDaysPer4Years);
    r %= kDaysPer4Years;
    // The same case within four years: 1460 / 365 is 4, but the day is the 366th of the fourth
    // year and leaves r = 365.
    if (r == kDaysPer4Years - 1) {
        year += 3;
        r -= 3 * 365;
    } else {
        year += r / 365;
        r %= 365;
    }
    const u8* lengths = kMonthLengths[IsLeap(year)];
    u8 month = 0;
    while (month < 11 && r >= lengths[month]) {
        r -= lengths[month];
        ++month;
    }
    date->year = static_cast<u16>(year);
    date->month = month;
    date->day = static_cast<u8>(r);
}

DateTime::Date DateTime::GetDate() const {
    Date date;
    TicksToDate(ticks_, &date);
    return date;
}

DateTime::Time DateTime::GetTime() const {
    s64 s = ticks_ % kSecondsPerDay;
    // Tick -1 becomes 86399, which reads as 23:59:59 of the day before.
    if (s < 0) s += kSecondsPerDay;
    Time time;
    time.sec = static_cast<u8>(s % 60);
    time.min = static_cast<u8>((s / 60) % 60);
    time.hour = static_cast<u8>((s / 3600) % 24);
    return time;
}

s32 DateTime::DaysBetween(const DateTime& a, const DateTime& b) {
    return static_cast<s32>((a.ticks_ - b.ticks_) / kSecondsPerDay);
}

}  // namespace Timer
}  // namespace QZCore
