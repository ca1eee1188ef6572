// Date entry points, called through their addresses as the server calls them.
// FREE_IT results are freed here with free(), as ib_util_malloc takes them
// from malloc.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <gtest/gtest.h>

#include "free_it.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <string>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::string take(char* result) { return take_result(result); }

// A text in a heap block of exactly its length plus the NUL, so that
// AddressSanitizer reports a read one byte past it.
struct Text {
    explicit Text(const std::string& s) : size(s.size() + 1), bytes(new char[s.size() + 1])
    {
        std::memcpy(bytes.get(), s.c_str(), size);
    }
    std::size_t size;
    std::unique_ptr<char[]> bytes;
};

double str_to_date(const std::string& s)
{
    Text t(s);
    return ZB_str_to_date(t.bytes.get());
}

TEST(DatesEncode, FieldsAreTheLow16BitsOfEachInteger)
{
    struct Case { int32_t y, m, d; double expected; };
    const Case cases[] = {
        {2010, 3, 15, 40252.0},
        {2010, 2, 30, 0.0},
        {67546, 3, 15, 40252.0},           // 67546 - 65536 = 2010
        {-63526, 3, 15, 40252.0},          // -63526 + 65536 = 2010
        {2010, 65536 + 3, 65536 + 15, 40252.0},
        {2010, -1, 15, 0.0},               // month 65535
        {INT32_MIN, 1, 1, 0.0},            // year 0
        {INT32_MAX, INT32_MAX, INT32_MAX, 0.0},
        {9999, 12, 31, 2958465.0},
        {1, 1, 1, -693593.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZB_encode_date(&c.y, &c.m, &c.d), c.expected) << c.y << " " << c.m << " " << c.d;
}

TEST(DatesEncode, TimeHasNoRangeCheck)
{
    struct Case { int32_t h, m, s; double expected; };
    const Case cases[] = {
        {12, 30, 45, 45045 / 86400.0},
        {25, 0, 0, 90000 / 86400.0},
        {65536 + 12, 0, 0, 0.5},
        {-1, 0, 0, 65535 * 3600 / 86400.0},
        {INT32_MAX, INT32_MAX, INT32_MAX, 65535 * 3661 / 86400.0},
        {INT32_MIN, INT32_MIN, INT32_MIN, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZB_encode_time(&c.h, &c.m, &c.s), c.expected) << c.h << " " << c.m << " " << c.s;
}

TEST(DatesFields, DayMonthYearAndWeekday)
{
    struct Case { double serial; int32_t day, month, year, weekday; };
    const Case cases[] = {
        {40252.75, 15, 3, 2010, 1},
        {40315.0, 17, 5, 2010, 1},    // Monday
        {40321.0, 23, 5, 2010, 7},    // Sunday
        {0.0, 30, 12, 1899, 6},       // Saturday
        {-693593.0, 1, 1, 1, 1},      // 0001-01-01, a Monday
        {2958465.0, 31, 12, 9999, 5}, // Friday
        {23242572.0, 31, 12, 65535, 2}, // Tuesday
        // Before 0001-01-01 and for serials that are no date: all 0.
        {-693594.0, 0, 0, 0, 0},
        {-693595.0, 0, 0, 0, 0},
        {-693601.0, 0, 0, 0, 0},
        {-700000.0, 0, 0, 0, 0},
        {nan, 0, 0, 0, 0},
        {3000000000.0, 0, 0, 0, 0},
        {23279463.0, 0, 0, 0, 3},     // a wrapped year without a 366th day
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZB_day(&c.serial), c.day) << c.serial;
        EXPECT_EQ(ZB_month(&c.serial), c.month) << c.serial;
        EXPECT_EQ(ZB_year(&c.serial), c.year) << c.serial;
        EXPECT_EQ(ZB_day_of_week(&c.serial), c.weekday) << c.serial;
    }
}

TEST(DatesText, DateAndDateTime)
{
    struct Case { double serial; const char* date; const char* datetime; };
    const Case cases[] = {
        {40252.75, "15.03.2010", "15.03.2010 18:00:00"},
        {40242.0, "05.03.2010", "05.03.2010 00:00:00"},
        {-693593.0, "01.01.0001", "01.01.0001 00:00:00"},
        {-693594.0, "00.00.0000", "00.00.0000 00:00:00"},
        {-700000.0, "00.00.0000", "00.00.0000 00:00:00"},
        {nan, "00.00.0000", "00.00.0000 00:00:00"},
        // Seconds are truncated: this time of day is a hair below 13:00.
        {40315.0 + zb::encode_time(13, 0, 0), "17.05.2010", "17.05.2010 12:59:59"},
        {-1.25, "29.12.1899", "29.12.1899 06:00:00"},
        {-0.5, "30.12.1899", "30.12.1899 12:00:00"},
        // The longest texts: the year 65535 just before the wrap. The day
        // count leaves few bits for the fraction: 23:59:58.999.
        {23242572.0 + 86399 / 86400.0, "31.12.65535", "31.12.65535 23:59:58"},
        {23242573.0, "01.01.0000", "01.01.0000 00:00:00"},
        // Five-digit years, and the 366th day of a wrapped common year.
        {2958466.0, "01.01.10000", "01.01.10000 00:00:00"},
        {23279463.5, "00.00.0000", "00.00.0000 12:00:00"},
        // Doubles that are no ordinary serial: no date, and a time of day
        // only where a fraction is left.
        {-0.0, "30.12.1899", "30.12.1899 00:00:00"},
        {std::numeric_limits<double>::infinity(), "00.00.0000", "00.00.0000 00:00:00"},
        {-std::numeric_limits<double>::infinity(), "00.00.0000", "00.00.0000 00:00:00"},
        {4503599627370495.5, "00.00.0000", "00.00.0000 12:00:00"},  // 2^52 - 0.5
        {-4503599627370495.5, "00.00.0000", "00.00.0000 12:00:00"},
        {4503599627370496.0, "00.00.0000", "00.00.0000 00:00:00"},  // 2^52
    };
    for (const Case& c : cases) {
        EXPECT_EQ(take(ZB_date_to_str(&c.serial)), c.date) << c.serial;
        EXPECT_EQ(take(ZB_datetime_to_str(&c.serial)), c.datetime) << c.serial;
    }
}

TEST(DatesText, EachCallReturnsItsOwnBuffer)
{
    const double a = 40252.0, b = 0.0;
    char* first = ZB_date_to_str(&a);
    char* second = ZB_date_to_str(&b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    std::free(first);
    EXPECT_STREQ(second, "30.12.1899");
    std::free(second);
}

TEST(DatesParse, DayMonthYearWithDefaults)
{
    struct Case { const char* text; double expected; };
    const Case cases[] = {
        {"15.03.2010", 40252.0},
        {"1.2.2010", 40210.0},
        {"2010-03-15", 0.0},         // no point
        {"15.03", -15.0},            // 1899-12-15
        {"31.12", 1.0},              // 1899-12-31
        {"31.02.2010", 0.0},
        {"1.3.2010 12", 40238.0},    // the year stops at the blank
        {"15.03.10", -690233.0},     // no century is added
        {" +15. \t3.\n2010", 40252.0},
        {"-1.3.2010", 0.0},          // day 65535
        {"15.03.67546", 40252.0},
        {"15.03.-63526", 40252.0},
        {"15.3.2010.7", 40252.0},    // the year text is 2010.7
        {"", 0.0},
        {".", 0.0},
        {"..", 0.0},
        {"...", 0.0},
        {"x.y.z", 0.0},
        {"-.-.-", 0.0},
        {"999999999999", 0.0},
        {"99999999999.", 0.0},
        {".99999999999", 0.0},
        {"1.1.99999999", 0.0},
        {"2147483647.", 0.0},
        {"-2147483648.", 0.0},
        // Beyond 32 bits a number saturates before its low 16 bits are
        // taken: with wrapping instead these would read as the year 2010.
        {"1.1.2147485658", 0.0},     // 2^31 + 2010
        {"1.1.4294969306", 0.0},     // 2^32 + 2010
        {"1.1.-4294965286", 0.0},    // -(2^32 - 2010)
        {"1.1.18446744073709553626", 0.0},  // 2^64 + 2010
    };
    for (const Case& c : cases)
        EXPECT_EQ(str_to_date(c.text), c.expected) << '"' << c.text << '"';
}

TEST(DatesParse, OverwritesThePointsInPlace)
{
    Text t("15.03.2010");
    EXPECT_EQ(ZB_str_to_date(t.bytes.get()), 40252.0);
    EXPECT_EQ(std::string(t.bytes.get(), t.size), std::string("15\0" "03\0" "2010\0", 11));

    Text day_only("7.");
    EXPECT_EQ(ZB_str_to_date(day_only.bytes.get()), -23.0);
    EXPECT_EQ(std::string(day_only.bytes.get(), day_only.size), std::string("7\0\0", 3));

    Text none("2010");
    EXPECT_EQ(ZB_str_to_date(none.bytes.get()), 0.0);
    EXPECT_STREQ(none.bytes.get(), "2010");
}

// The local calendar fields of a clock reading, as NOW should encode them.
double local_serial(std::time_t t)
{
    std::tm tm{};
    EXPECT_NE(localtime_r(&t, &tm), nullptr);
    const int32_t y = tm.tm_year + 1900, mo = tm.tm_mon + 1, d = tm.tm_mday;
    return ZB_encode_date(&y, &mo, &d) + ZB_encode_time(&tm.tm_hour, &tm.tm_min, &tm.tm_sec);
}

TEST(DatesClock, NowIsLocalTimeInWholeSeconds)
{
    const std::time_t before = std::time(nullptr);
    const double now = ZB_now();
    const std::time_t after = std::time(nullptr);
    // Either reading, unless the clock moved on by more than a second.
    if (after - before <= 1) {
        const bool either = now == local_serial(before) || now == local_serial(after);
        EXPECT_TRUE(either) << now;
    }
    EXPECT_GT(now, 40000.0);  // after 2009-07-06
    const double seconds = now * 86400;
    EXPECT_LT(std::fabs(seconds - std::round(seconds)), 1e-3) << now;
}

TEST(DatesClock, TickCountIsUnixSecondsModulo2To32)
{
    const auto before = static_cast<int64_t>(std::time(nullptr));
    const int32_t ticks = ZB_gettickcount();
    const auto after = static_cast<int64_t>(std::time(nullptr));
    const auto low = [](int64_t s) { return static_cast<int32_t>(static_cast<uint32_t>(s)); };
    EXPECT_TRUE(ticks == low(before) || ticks == low(after)) << ticks;
}

}  // namespace
