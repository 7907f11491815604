/*
 * Checks the tick and calendar conversions against fixed points, the leap-year rules and a second
 * day count worked out by a different method. That count starts at 1970 and takes one-based months
 * and days, so the day-by-day test adds one to both and subtracts k2001 before comparing.
 */
#include <gtest/gtest.h>

#include "Core/CrossPlat/Timer/DateTime.h"

using QZCore::Timer::DateTime;

namespace {

// An independent count of days from 1970-01-01 on the proleptic Gregorian calendar (month 1..12).
s64 DaysFromCivil(s64 y, unsigned m, unsigned d) {
    // Years run from March here, which puts the leap day at the very end; January and February
    // belong to the year before.
    y -= m <= 2;
    const s64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 gives the days before a month: April is month 1
    // and gives 155 / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<s64>(doe) - 719468;
}

// Days from 1970-01-01 to the tick epoch: 31 years of 365 days and 8 leap days make 11323.
const s64 k2001 = DaysFromCivil(2001, 1, 1);

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

TEST(DateTime, ReferencePointsAroundTheEpoch) {
    EXPECT_EQ(0, DateTime(2001, 0, 0, 0, 0, 0).GetTicks());
    // Month 11 and day 30 are zero-based, so this is 31 December 2000, one second before the
    // epoch.
    EXPECT_EQ(-1, DateTime(2000, 11, 30, 23, 59, 59).GetTicks());

    const DateTime before(-1);
    const DateTime::Date d = before.GetDate();
    EXPECT_EQ(2000, d.year);
    EXPECT_EQ(11, d.month);
    EXPECT_EQ(30, d.day);
    EXPECT_EQ(0, d.dayOfWeek);
    const DateTime::Time t = before.GetTime();
    EXPECT_EQ(23, t.hour);
    EXPECT_EQ(59, t.min);
    EXPECT_EQ(59, t.sec);

    EXPECT_EQ(1, DateTime(0).GetDate().dayOfWeek);  // 2001-01-01 is a Monday
    EXPECT_EQ((k2001 - DaysFromCivil(1900, 1, 1)) * -86400, DateTime(1900, 0, 0, 0, 0, 0).GetTicks());
}

TEST(DateTime, LeapDaysAndTheCenturyRule) {
    const DateTime::Date leapDay = DateTime(2004, 1, 28, 0, 0, 0).GetDate();
    EXPECT_EQ(2004, leapDay.year);
    EXPECT_EQ(1, leapDay.month);
    EXPECT_EQ(28, leapDay.day);
    // 2100 has no leap day, so day index 28 of February runs on to 1 March; 2000 is divisible by
    // 400 and keeps the two apart.
    EXPECT_EQ(DateTime(2100, 2, 0, 0, 0, 0).GetTicks(), DateTime(2100, 1, 28, 0, 0, 0).GetTicks());
    EXPECT_NE(DateTime(2000, 2, 0, 0, 0, 0).GetTicks(), DateTime(2000, 1, 28, 0, 0, 0).GetTicks());
}

TEST(DateTime, DaysBetweenTruncatesTowardZero) {
    const DateTime a(2010, 5, 3, 0, 0, 0);
    // One and a half days later: truncation gives 1 and -1, while rounding down would give -2 for
    // the second.
    const DateTime b(a.GetTicks() + 86400 + 43200);
    EXPECT_EQ(1, DateTime::DaysBetween(b, a));
    EXPECT_EQ(-1, DateTime::DaysBetween(a, b));
}

// Every day from 1601 to 2801 against an independent calendar: ticks, date fields, weekday, round trip.
TEST(DateTime, AgreesWithTheGregorianCalendarDayByDay) {
    static const u8 kCommon[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Three full 400-year cycles, one of them before the epoch, and the first year of a fourth.
    for (unsigned year = 1601; year <= 2801; ++year) {
        for (unsigned month = 0; month < 12; ++month) {
            const unsigned length = kCommon[month] + ((month == 1 && IsLeap(year)) ? 1 : 0);
            for (unsigned day = 0; day < length; ++day) {
                const s64 days = DaysFromCivil(year, month + 1, day + 1) - k2001;
                const s64 ticks = DateTime::DateTimeToTicks(year, month, day, 12, 34, 56);
                ASSERT_EQ(days * 86400 + 12 * 3600 + 34 * 60 + 56, ticks) << year << "-" << month << "-" << day;
                DateTime::Date date;
                DateTime::TicksToDate(ticks, &date);
                ASSERT_EQ(year, date.year);
                ASSERT_EQ(month, date.month);
                ASSERT_EQ(day, date.day);
                // 1970-01-01 was a Thursday (4).
                ASSERT_EQ(((days + k2001) % 7 + 7 + 4) % 7, date.dayOfWeek);
            }
        }
    }
}

TEST(DateTime, FarPastAndFutureTicksStayWellDefined) {
    DateTime::Date date;
    // Years this far out do not fit the 16-bit year field, so the checks look only at the month
    // and the hour.
    DateTime::TicksToDate(INT64_MIN, &date);
    EXPECT_LT(date.month, 12);
    DateTime::TicksToDate(INT64_MAX, &date);
    EXPECT_LT(date.month, 12);
    const DateTime::Time t = DateTime(INT64_MIN).GetTime();
    EXPECT_LT(t.hour, 24);
}
