// Period boundaries: the table's rows for one date, the awkward dates (month,
// year and calendar ends, leap Februaries), and every code over wide spans of
// days against bounds computed from the <chrono> calendar.
#include "zbudf.h"

#include <gtest/gtest.h>

#include "hostile_calendar.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdint>
#include <string>

namespace {

using namespace std::chrono;

// Serial 0 is 1899-12-30, so 1899-12-31 is 1 and 2010-05-17 is 40315. No pentad, week, month,
// quarter or year period begins or ends on this Saturday, so for those codes a bound of 0.0 can
// only mean "outside the calendar".
constexpr sys_days epoch = 1899y / December / 30;
// In serials the calendar runs from -693593 to 2958465, both ends included; the neighbour checks
// of check_span write these two numbers out as literals.
constexpr sys_days first_day = year{1} / January / 1;
constexpr sys_days last_day = year{9999} / December / 31;

// Counts whole days, negative before the epoch; every such count within the calendar is exact in a
// double, so the tests can compare with EXPECT_EQ.
double serial_of(sys_days d) { return static_cast<double>((d - epoch).count()); }
double serial_of(year_month_day d) { return serial_of(sys_days{d}); }

// A bound outside the calendar comes out as 0.0.
double bound_of(sys_days d) { return d < first_day || d > last_day ? 0.0 : serial_of(d); }

// The divisor must be 24.0, since 13 / 24 in integers would be 0 and the time of day would be
// lost. The time is there to show which codes drop it.
constexpr double monday_13h = 40315.0 + 13 / 24.0;  // 2010-05-17 13:00

// Day 17 lies in the pentad 16 to 20. The five-year block starts at 2010 - 2010 % 5 = 2010 and the
// 25-year block at 2010 - 2010 % 25 = 2000. The day is itself a Monday, so its week begins on the
// date given.
TEST(PeriodsTable, EveryCodeForOneMonday)
{
    struct Case { int32_t code; year_month_day begin, end; };
    const Case cases[] = {
        {2, 2010y / May / 16, 2010y / May / 20},
        {3, 2010y / May / 1, 2010y / May / 31},
        {4, 2010y / April / 1, 2010y / June / 30},
        {5, 2010y / January / 1, 2010y / December / 31},
        {6, 2010y / January / 1, 2014y / December / 31},
        {7, 2000y / January / 1, 2024y / December / 31},
        {9, 2010y / May / 17, 2010y / May / 23},
        // Codes without a period give the date part.
        {0, 2010y / May / 17, 2010y / May / 17},
        {10, 2010y / May / 17, 2010y / May / 17},
        {-1, 2010y / May / 17, 2010y / May / 17},
        {INT32_MIN, 2010y / May / 17, 2010y / May / 17},
        {INT32_MAX, 2010y / May / 17, 2010y / May / 17},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZB_begindate(monday_13h, c.code), serial_of(c.begin)) << c.code;
        EXPECT_EQ(ZB_enddate(monday_13h, c.code), serial_of(c.end)) << c.code;
    }
    // Code 1 hands the serial back with its time of day, unlike code 0, which keeps only the date.
    EXPECT_EQ(ZB_begindate(monday_13h, 1), monday_13h);
    EXPECT_EQ(ZB_enddate(monday_13h, 1), monday_13h);
    // Code 8 answers with a fixed pair that depends on nothing in the serial.
    EXPECT_EQ(ZB_begindate(monday_13h, 8), -5.0);
    EXPECT_EQ(ZB_enddate(monday_13h, 8), 99999999.0);
}

// The sixth pentad starts on the 26th and takes what is left of the month: three days in February
// 2010, four in February 2012, six in May. Weeks start on Monday and cross month and year ends, so
// 2010-01-01, a Friday, belongs to the week from 2009-12-28. 0001-01-01 is a Monday, so the first
// week fits the calendar whole.
TEST(PeriodsTable, PentadsWeeksAndQuartersAcrossEdges)
{
    struct Case { year_month_day date; int32_t code; year_month_day begin, end; };
    const Case cases[] = {
        {2010y / May / 31, 2, 2010y / May / 26, 2010y / May / 31},
        {2010y / May / 26, 2, 2010y / May / 26, 2010y / May / 31},
        {2010y / May / 25, 2, 2010y / May / 21, 2010y / May / 25},
        {2010y / February / 27, 2, 2010y / February / 26, 2010y / February / 28},
        {2012y / February / 26, 2, 2012y / February / 26, 2012y / February / 29},
        {2010y / February / 25, 2, 2010y / February / 21, 2010y / February / 25},
        {2010y / April / 30, 2, 2010y / April / 26, 2010y / April / 30},
        {2010y / June / 1, 9, 2010y / May / 31, 2010y / June / 6},
        {2010y / January / 1, 9, 2009y / December / 28, 2010y / January / 3},
        {2010y / December / 30, 9, 2010y / December / 27, 2011y / January / 2},
        {2010y / January / 31, 9, 2010y / January / 25, 2010y / January / 31},
        {2012y / March / 1, 9, 2012y / February / 27, 2012y / March / 4},
        {2010y / November / 5, 4, 2010y / October / 1, 2010y / December / 31},
        {2010y / March / 31, 4, 2010y / January / 1, 2010y / March / 31},
        {2012y / February / 10, 3, 2012y / February / 1, 2012y / February / 29},
        {2100y / February / 10, 3, 2100y / February / 1, 2100y / February / 28},
        {2000y / February / 10, 3, 2000y / February / 1, 2000y / February / 29},
        {1y / January / 1, 9, 1y / January / 1, 1y / January / 7},
    };
    for (const Case& c : cases) {
        const double s = serial_of(c.date);
        EXPECT_EQ(ZB_begindate(s, c.code), serial_of(c.begin)) << s << " code " << c.code;
        EXPECT_EQ(ZB_enddate(s, c.code), serial_of(c.end)) << s << " code " << c.code;
    }
}

// Each bound is judged by itself: the week of Friday 9999-12-31 keeps its begin, while its Sunday
// falls in the year 10000 and gives 0.0. A serial before the calendar counts as year 0, whose
// blocks 0 to 4 and 0 to 24 still have an end inside the calendar. Serial -1.5 truncates to -1,
// which is 1899-12-29, not to -2.
TEST(PeriodsTable, BoundsOutsideTheCalendarAreZero)
{
    struct Case { double serial; int32_t code; double begin, end; };
    const Case cases[] = {
        {2958465.0, 9, serial_of(9999y / December / 27), 0.0},  // a Friday
        {2958465.0, 6, serial_of(9995y / January / 1), serial_of(9999y / December / 31)},
        {2958465.0, 7, serial_of(9975y / January / 1), serial_of(9999y / December / 31)},
        // The year 3 lies in blocks that start in the year 0.
        {serial_of(3y / June / 1), 6, 0.0, serial_of(4y / December / 31)},
        {serial_of(3y / June / 1), 7, 0.0, serial_of(24y / December / 31)},
        // Before 0001-01-01 every field is 0.
        {-700000.0, 3, 0.0, 0.0},
        {-700000.0, 9, 0.0, 0.0},
        {-700000.0, 2, 0.0, 0.0},
        {-700000.0, 4, 0.0, 0.0},
        {-700000.0, 5, 0.0, 0.0},
        {-700000.0, 0, 0.0, 0.0},
        {-700000.0, 1, -700000.0, -700000.0},
        {-700000.0, 8, -5.0, 99999999.0},
        {-700000.0, 6, 0.0, -692133.0},  // 0004-12-31
        {-700000.0, 7, 0.0, -684828.0},  // 0024-12-31
        // Code 8 does not look at the date.
        {-29.0, 8, -5.0, 99999999.0},
        // A negative serial with a fraction takes the date of its truncation.
        {-1.5, 0, -1.0, -1.0},
        {-1.5, 5, -363.0, 1.0},  // 1899-01-01 .. 1899-12-31
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZB_begindate(c.serial, c.code), c.begin) << c.serial << " code " << c.code;
        EXPECT_EQ(ZB_enddate(c.serial, c.code), c.end) << c.serial << " code " << c.code;
    }
}

// Only the first byte decides, so "Month" reads as "M". Lower case, digits, the empty text and
// bytes above 0x7F all fall to the same fixed pair as "-", and "D" keeps the time of day as code 1
// does.
TEST(PeriodsLetters, FirstByteCaseSensitive)
{
    struct Case { const char* letter; double begin, end; };
    const double may17 = 40315.0;
    const Case cases[] = {
        {"D", monday_13h, monday_13h},
        {"M", serial_of(2010y / May / 1), serial_of(2010y / May / 31)},
        {"Month", serial_of(2010y / May / 1), serial_of(2010y / May / 31)},
        {"Q", serial_of(2010y / April / 1), serial_of(2010y / June / 30)},
        {"Y", serial_of(2010y / January / 1), serial_of(2010y / December / 31)},
        {"W", may17, serial_of(2010y / May / 23)},
        {"-", -5.0, 99999999.0},
        {"q", -5.0, 99999999.0},
        {"d", -5.0, 99999999.0},
        {"X", -5.0, 99999999.0},
        {"", -5.0, 99999999.0},
        {"2", -5.0, 99999999.0},
        {"\xC4", -5.0, 99999999.0},  // a negative signed byte
    };
    for (const Case& c : cases) {
        std::string letter = c.letter;
        EXPECT_EQ(ZB_begin_of_period(&monday_13h, letter.c_str()), c.begin) << '"' << letter << '"';
        EXPECT_EQ(ZB_end_of_period(&monday_13h, letter.c_str()), c.end) << '"' << letter << '"';
    }
}

// The integer entry points take day and code by address and return whole days. Code 1 passes even
// the 32-bit limits through unchanged, while with other codes a day beyond either end of the
// calendar gives 0, except where a block of years still reaches into it, as for -700000 with code
// 6.
TEST(PeriodsRange, WholeDayCounts)
{
    struct Case { int32_t day, code, begin, end; };
    const Case cases[] = {
        {40315, 3, 40299, 40329},
        {40315, 8, -5, 99999999},
        {40315, 1, 40315, 40315},
        {40315, 9, 40315, 40321},
        {40315, 0, 40315, 40315},
        {-700000, 6, 0, -692133},
        {INT32_MAX, 1, INT32_MAX, INT32_MAX},
        {INT32_MIN, 1, INT32_MIN, INT32_MIN},
        {INT32_MAX, 3, 0, 0},
        {INT32_MIN, 9, 0, 0},
        {INT32_MIN, INT32_MIN, 0, 0},
        {2958465, INT32_MAX, 2958465, 2958465},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZB_rangebegin(&c.day, &c.code), c.begin) << c.day << " code " << c.code;
        EXPECT_EQ(ZB_rangeend(&c.day, &c.code), c.end) << c.day << " code " << c.code;
    }
}

// Bounds of a day for each code with a period, from the <chrono> calendar.
struct Bounds { sys_days begin, end; };

// Both bounds are inclusive and are not clipped: the years 1 to 4 yield a begin in the year 0, and
// the last week an end in the year 10000. The caller passes them through bound_of to turn those
// into 0.0.
Bounds oracle(sys_days day, int32_t code)
{
    const year_month_day ymd{day};
    const year y = ymd.year();
    const unsigned m = static_cast<unsigned>(ymd.month());
    const unsigned d = static_cast<unsigned>(ymd.day());
    const int yi = static_cast<int>(y);
    switch (code) {
    case 2: {
        // Day 17 gives 16 / 5 = 3, hence 16 to 20. Day 31 gives 30 / 5 = 6, which the minimum
        // brings back to 5, so it joins the pentad from the 26th.
        const unsigned k = std::min((d - 1) / 5, 5u);  // the sixth pentad runs to the end
        // The type needs its full name here because the parameter called day hides it.
        const sys_days begin = y / ymd.month() / std::chrono::day{5 * k + 1};
        return {begin, k == 5 ? sys_days{y / ymd.month() / last} : begin + days{4}};
    }
    case 3:
        return {y / ymd.month() / 1, y / ymd.month() / last};
    case 4: {
        // May gives (5 - 1) / 3 = 1, hence the months 4 to 6.
        const unsigned q = (m - 1) / 3;
        return {y / month{3 * q + 1} / 1, y / month{3 * q + 3} / last};
    }
    case 5:
        return {y / January / 1, y / December / 31};
    case 6:
        // 2013 leaves a remainder of 3, hence 2010 to 2014. Years here are never negative, so
        // neither is the remainder.
        return {year{yi - yi % 5} / January / 1, year{yi - yi % 5 + 4} / December / 31};
    case 7:
        return {year{yi - yi % 25} / January / 1, year{yi - yi % 25 + 24} / December / 31};
    case 9: {
        // Subtracting weekdays in <chrono> wraps modulo 7 and gives 0 to 6 days, so a Sunday goes
        // back six days and never forward.
        const sys_days monday = day - (weekday{day} - Monday);
        return {monday, monday + days{6}};
    }
    default:
        return {day, day};
    }
}

// Each period contains its day, begins and ends where the calendar says,
// and touches the periods before and after it. The serial carries a time of
// day, which no bound keeps.
void check_span(sys_days from, sys_days to)
{
    // The limit is tested once a day, after all seven codes, so a broken span stops soon after 20
    // reports instead of flooding the log.
    long failures = 0;
    for (sys_days day = from; day <= to && failures < 20; day += days{1}) {
        const double s = serial_of(day);
        // Serials truncate toward zero, so the time must move away from zero to stay on the same
        // day: -5.3 is still day -5, but -4.7 would be day -4.
        const double with_time = s < 0 ? s - 0.3 : s + 0.3;
        for (int32_t code : {2, 3, 4, 5, 6, 7, 9}) {
            const Bounds want = oracle(day, code);
            const double begin = ZB_begindate(with_time, code);
            const double end = ZB_enddate(with_time, code);
            bool ok = begin == bound_of(want.begin) && end == bound_of(want.end);
            // This tests the oracle itself: a period that misses its own day would be a wrong
            // expectation.
            ok = ok && want.begin <= day && day <= want.end;
            // The day before a begin must be the end of its own period, which rules out gaps and
            // overlaps. Nothing comes before -693593, and a begin of 0.0 has no neighbour to ask
            // for.
            if (begin != 0.0)
                ok = ok && (begin == -693593.0 || ZB_enddate(begin - 1, code) == begin - 1);
            // The same on the other side, where 2958465 has no day after it.
            if (end != 0.0)
                ok = ok && (end == 2958465.0 || ZB_begindate(end + 1, code) == end + 1);
            if (!ok) {
                ++failures;
                ADD_FAILURE() << "serial " << with_time << " code " << code << ": " << begin
                              << " .. " << end;
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// Covers the blocks that start in the year 0 and more than one full 400-year leap cycle.
TEST(PeriodsOracle, FirstCenturiesOfTheCalendar)
{
    check_span(first_day, year{450} / December / 31);
}

// Crosses serial 0, where truncation changes direction, and takes in both leap century years
// (2000, 2400) and common ones (1800, 1900, 2100).
TEST(PeriodsOracle, AroundTheEpoch)
{
    check_span(year{1790} / January / 1, year{2410} / December / 31);
}

// Runs to the final day, so the week whose end lies past the calendar is included.
TEST(PeriodsOracle, LastCenturiesOfTheCalendar)
{
    check_span(year{9550} / January / 1, last_day);
}

// ---- Hostile inputs --------------------------------------------------------
// The period entry points given the doubles, codes and day counts of
// hostile_calendar.h: each bound a date of the calendar or 0.0, begin before
// end.

// A double as a function returns it. Where doubles come back in the x87
// register (32-bit x86), the load quiets a signalling NaN on the way.
[[gnu::noipa]] double returned(double x) { return x; }

TEST(PeriodsHostile, PeriodBoundsOfAnyDoubleAndCode)
{
    for (double x : hostile::doubles) {
        for (int32_t code : hostile::codes) {
            const double begin = ZB_begindate(x, code);
            const double end = ZB_enddate(x, code);
            if (code == 1) {
                // Bits are compared because a NaN equals nothing, itself included, and because 0.0
                // and -0.0 compare equal. The expected value goes through returned() so that both
                // sides are quieted alike.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(begin), std::bit_cast<std::uint64_t>(returned(x)));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(end), std::bit_cast<std::uint64_t>(returned(x)));
                continue;
            }
            if (code == 8) {
                EXPECT_EQ(begin, -5.0);
                EXPECT_EQ(end, 99999999.0);
                continue;
            }
            EXPECT_TRUE(hostile::is_date_or_zero(begin)) << x << " code " << code << " begin " << begin;
            EXPECT_TRUE(hostile::is_date_or_zero(end)) << x << " code " << code << " end " << end;
            // The order holds only between two real dates. In the year 3, code 6 gives a begin of
            // 0.0 and an end of -692133, which would look reversed.
            if (begin != 0.0 && end != 0.0) {
                EXPECT_LE(begin, end) << x << " code " << code;
            }
        }
        const char* letters[] = {"", "D", "M", "Q", "Y", "W", "-", "\x80", "\xFF"};
        for (const char* letter : letters) {
            const double begin = ZB_begin_of_period(&x, letter);
            const double end = ZB_end_of_period(&x, letter);
            // "D" returns the serial itself, which may be any double, so there is no range to hold
            // it to. The other letters give a date, 0.0 or the fixed pair.
            if (letter[0] != 'D') {
                EXPECT_TRUE(hostile::is_date_or_zero(begin) || begin == -5.0) << x << " " << letter;
                EXPECT_TRUE(hostile::is_date_or_zero(end) || end == 99999999.0) << x << " " << letter;
            }
        }
    }
}

TEST(PeriodsHostile, RangesAtTheIntegerLimits)
{
    for (int32_t day : hostile::ints) {
        for (int32_t code : hostile::codes) {
            const int32_t begin = ZB_rangebegin(&day, &code);
            const int32_t end = ZB_rangeend(&day, &code);
            // Plain equality is enough here, as integers have no NaN or signed zero.
            if (code == 1) {
                EXPECT_EQ(begin, day);
                EXPECT_EQ(end, day);
            } else if (code == 8) {
                EXPECT_EQ(begin, -5);
                EXPECT_EQ(end, 99999999);
            } else {
                EXPECT_TRUE(hostile::is_date_or_zero(begin)) << day << " code " << code << " " << begin;
                EXPECT_TRUE(hostile::is_date_or_zero(end)) << day << " code " << code << " " << end;
            }
        }
    }
}

}  // namespace
