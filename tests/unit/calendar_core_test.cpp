// The calendar core: day numbers, field splitting and building, leap years,
// weekdays. The exhaustive test walks every day of 0001-01-01 .. 9999-12-31
// against the C++20 calendar of <chrono> as an independent oracle.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>

namespace {

using zb::field;
using Ymd = std::tuple<int, int, int>;
using Hmsm = std::tuple<int, int, int, int>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

Ymd decoded(double serial)
{
    field y = 9, m = 9, d = 9;
    zb::decode_date(serial, y, m, d);
    return {y, m, d};
}

Hmsm decoded_time(double serial)
{
    field h = 99, mi = 99, s = 99, ms = 9999;
    zb::decode_time(serial, h, mi, s, ms);
    return {h, mi, s, ms};
}

TEST(CalendarCoreDayNumber, TruncatesTowardZeroAndWrapsIn32Bits)
{
    struct Case { double serial; std::int32_t expected; };
    const Case cases[] = {
        {0.0, 693594},
        {0.5, 693594},
        {-0.5, 693594},
        {-0.0, 693594},
        {-693593.0, 1},
        {-693593.9, 1},
        {-693594.0, 0},
        {2958465.0, 2958465 + 693594},
        {2146790053.0, INT32_MAX},
        // The sum passes 2^31 - 1 and wraps.
        {2146790054.0, INT32_MIN},
        {2147483647.9, INT32_MIN + 693593},
        // Not representable as int32: counts as -2^31 before the sum.
        {2147483648.0, INT32_MIN + 693594},
        {-2147483648.9, INT32_MIN + 693594},
        {-2147483649.0, INT32_MIN + 693594},
        {1e300, INT32_MIN + 693594},
        {-inf, INT32_MIN + 693594},
        {inf, INT32_MIN + 693594},
        {nan, INT32_MIN + 693594},
        {-nan, INT32_MIN + 693594},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zb::day_number_of(c.serial), c.expected) << c.serial;
}

TEST(CalendarCoreDayNumber, WholeDaysAtTheInt32Limits)
{
    struct Case { double serial; std::int32_t expected; };
    const Case cases[] = {
        {std::nextafter(2147483648.0, 0.0), INT32_MAX},
        {2147483647.0, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {std::nextafter(-2147483649.0, 0.0), INT32_MIN},
        {-1.9, -1},
        {std::numeric_limits<double>::denorm_min(), 0},
        {-std::numeric_limits<double>::denorm_min(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zb::whole_days_of(c.serial), c.expected) << c.serial;
}

TEST(CalendarCoreDivMod, TruncatesAndCutsTo16Bits)
{
    struct Case { std::int32_t dividend; field divisor, quotient, remainder; };
    const Case cases[] = {
        {17, 5, 3, 2},
        {0, 7, 0, 0},
        {146096, 36524, 4, 0},
        {-7, 2, static_cast<field>(-3), static_cast<field>(-1)},
        {-693601, 7, static_cast<field>(-99085), static_cast<field>(-6)},
        {200000, 2, static_cast<field>(100000), 0},  // 100000 - 65536
        {INT32_MAX, 1, 0xFFFF, 0},
        {INT32_MIN, 1, 0, 0},
        {INT32_MIN, 65535, static_cast<field>(INT32_MIN / 65535), static_cast<field>(INT32_MIN % 65535)},
    };
    for (const Case& c : cases) {
        field q = 1, r = 1;
        zb::div_mod(c.dividend, c.divisor, q, r);
        EXPECT_EQ(q, c.quotient) << c.dividend << " / " << c.divisor;
        EXPECT_EQ(r, c.remainder) << c.dividend << " % " << c.divisor;
    }
}

TEST(CalendarCoreLeapYears, RuleOfFourHundredAndMonthLengths)
{
    struct Case { field year; bool leap; };
    for (Case c : {Case{2000, true}, {1900, false}, {2012, true}, {2010, false}, {1600, true},
                   {2100, false}, {4, true}, {1, false}, {0, true}, {65535, false}, {400, true}})
        EXPECT_EQ(zb::is_leap_year(c.year), c.leap) << c.year;

    struct Month { field year, month, days; };
    const Month months[] = {
        {2000, 2, 29}, {1900, 2, 28}, {2010, 4, 30}, {2010, 1, 31}, {2010, 12, 31},
        {2012, 2, 29}, {2010, 2, 28}, {2010, 6, 30}, {2010, 9, 30}, {2010, 11, 30},
    };
    for (const Month& c : months)
        EXPECT_EQ(zb::days_in_month(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(CalendarCoreEncodeDate, ValidAndImpossibleDates)
{
    struct Case { field y, m, d; double expected; };
    const Case cases[] = {
        {2010, 3, 15, 40252.0},
        {1899, 12, 30, 0.0},
        {1, 1, 1, -693593.0},
        {9999, 12, 31, 2958465.0},
        {2000, 2, 29, 36585.0},
        {1900, 3, 1, 61.0},
        {2012, 12, 31, 41274.0},
        // Impossible dates give 0.0.
        {2011, 2, 29, 0.0},
        {1900, 2, 29, 0.0},
        {2010, 13, 1, 0.0},
        {2010, 4, 31, 0.0},
        {2010, 0, 1, 0.0},
        {2010, 1, 0, 0.0},
        {2010, 1, 32, 0.0},
        {0, 1, 1, 0.0},
        {10000, 1, 1, 0.0},
        {65535, 65535, 65535, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zb::encode_date(c.y, c.m, c.d), c.expected) << c.y << "-" << c.m << "-" << c.d;
}

TEST(CalendarCoreDecodeDate, EdgesOfTheCalendarAndBlockCorrections)
{
    struct Case { double serial; Ymd expected; };
    const Case cases[] = {
        {40252.75, {2010, 3, 15}},
        {-693593.0, {1, 1, 1}},
        {2958465.0, {9999, 12, 31}},
        {-0.5, {1899, 12, 30}},
        {0.5, {1899, 12, 30}},
        {-1.5, {1899, 12, 29}},
        // The last day of a leap year, then the last day of a 400-year block:
        // decode_date's two corrections, alone and together.
        {41274.0, {2012, 12, 31}},
        {36891.0, {2000, 12, 31}},
        {36892.0, {2001, 1, 1}},
        // Day number 0 and below, NaN, and wrapped day numbers are no date.
        {-693594.0, {0, 0, 0}},
        {-700000.0, {0, 0, 0}},
        {nan, {0, 0, 0}},
        {2146790054.0, {0, 0, 0}},
        {3000000000.0, {0, 0, 0}},
        {-inf, {0, 0, 0}},
        // Past 65535-12-31 the year wraps around modulo 65536.
        {23242572.0, {65535, 12, 31}},
        {23242573.0, {0, 1, 1}},
        // 65636 is a leap year, its wrapped year 100 is not: Dec 30 of
        // 65636 is the 365th day, Dec 31 of a common year 100, and the
        // 366th day has no place in it.
        {23279462.0, {100, 12, 31}},
        {23279463.0, {0, 0, 0}},
        {23279464.0, {101, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decoded(c.serial), c.expected) << c.serial;
}

TEST(CalendarCoreDecodeDate, LargestDayNumber)
{
    // Day number 2^31 - 1 lies in the year 5879611, which wraps to 46907.
    EXPECT_EQ(decoded(2146790053.0), (Ymd{46907, 7, 11}));
    EXPECT_EQ(decoded(2146790053.99), (Ymd{46907, 7, 11}));
}

TEST(CalendarCoreTime, DecodeTruncatesToTheMillisecond)
{
    struct Case { double serial; Hmsm expected; };
    const Case cases[] = {
        {40252.75, {18, 0, 0, 0}},
        {0.5, {12, 0, 0, 0}},
        {0.0, {0, 0, 0, 0}},
        {45045 / 86400.0, {12, 30, 45, 0}},
        {zb::encode_time(13, 0, 0), {13, 0, 0, 0}},
        // A time of day the double cannot hold exactly comes back a hair short.
        {zb::encode_time(0, 0, 3), {0, 0, 2, 999}},
        {40315.0 + zb::encode_time(13, 0, 0), {12, 59, 59, 999}},
        {0.1 / 86400.0, {0, 0, 0, 100}},
        // Before 1899-12-30 the time counts from the fraction's magnitude.
        {-1.25, {6, 0, 0, 0}},
        {-0.75, {18, 0, 0, 0}},
        {-693594.5, {12, 0, 0, 0}},
        {-0.0, {0, 0, 0, 0}},
        // No fraction at all, or none to take.
        {inf, {0, 0, 0, 0}},
        {-inf, {0, 0, 0, 0}},
        {nan, {0, 0, 0, 0}},
        {1e300, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decoded_time(c.serial), c.expected) << c.serial;
}

TEST(CalendarCoreTime, EncodeChecksNoRange)
{
    struct Case { field h, m, s; double expected; };
    const Case cases[] = {
        {12, 30, 45, 45045 / 86400.0},
        {0, 0, 0, 0.0},
        {24, 0, 0, 1.0},
        {25, 0, 0, 90000 / 86400.0},
        {0, 1440, 0, 1.0},
        {65535, 65535, 65535, (65535 * 3600 + 65535 * 60 + 65535) / 86400.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zb::encode_time(c.h, c.m, c.s), c.expected) << c.h << ":" << c.m << ":" << c.s;
}

TEST(CalendarCoreDayOfWeek, SundayIsOneAndNegativeDayNumbersFallOutside)
{
    struct Case { double serial; std::int32_t expected; };
    const Case cases[] = {
        {0.0, 7},         // 1899-12-30, a Saturday
        {40315.0, 2},     // 2010-05-17, a Monday
        {40321.0, 1},     // 2010-05-23, a Sunday
        {-693593.0, 2},   // 0001-01-01, a Monday
        {-693594.0, 1},   // day number 0
        {-693595.0, 0},   // day number -1
        {-693600.0, -5},  // day number -6
        {-693601.0, 1},   // day number -7
        {nan, -2},        // day number -2^31 + 693594
    };
    for (const Case& c : cases)
        EXPECT_EQ(zb::day_of_week(c.serial), c.expected) << c.serial;
}

// Every day of the calendar, against <chrono>: encoding and decoding agree
// with it and with each other, weekdays match in both numberings, and date
// text round-trips through STR_TO_DATE.
TEST(CalendarCoreOracle, EveryDayFromYear1To9999)
{
    using namespace std::chrono;
    const sys_days epoch = 1899y / December / 30;
    const sys_days first = year{1} / January / 1;
    const sys_days last = year{9999} / December / 31;
    long failures = 0;
    std::int32_t previous_day_number = 0;
    for (sys_days day = first; day <= last && failures < 20; day += days{1}) {
        const year_month_day ymd{day};
        const auto y = static_cast<field>(static_cast<int>(ymd.year()));
        const auto m = static_cast<field>(static_cast<unsigned>(ymd.month()));
        const auto d = static_cast<field>(static_cast<unsigned>(ymd.day()));
        const double serial = static_cast<double>((day - epoch).count());
        const weekday wd{day};

        bool ok = zb::encode_date(y, m, d) == serial;
        ok = ok && decoded(serial) == Ymd{y, m, d};
        // A time of day keeps the date (fractions go toward zero).
        ok = ok && decoded(serial < 0 ? serial - 0.75 : serial + 0.75) == Ymd{y, m, d};
        ok = ok && zb::day_number_of(serial) == previous_day_number + 1;
        ok = ok && zb::day_of_week(serial) == static_cast<std::int32_t>(wd.c_encoding()) + 1;
        ok = ok && ZB_day_of_week(&serial) == static_cast<std::int32_t>(wd.iso_encoding());

        char expected_text[24];
        std::snprintf(expected_text, sizeof expected_text, "%02u.%02u.%04u", unsigned{d},
                      unsigned{m}, unsigned{y});
        char* text = ZB_date_to_str(&serial);
        ok = ok && text != nullptr && std::strcmp(text, expected_text) == 0;
        if (text != nullptr) {
            ok = ok && ZB_str_to_date(text) == serial;
            std::free(text);
        }
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "day " << static_cast<int>(y) << "-" << m << "-" << d << " serial "
                          << serial;
        }
        previous_day_number = zb::day_number_of(serial);
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(previous_day_number, 2958465 + 693594);
}

}  // namespace
