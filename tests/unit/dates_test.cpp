// Date entry points, called through their addresses as the server calls them.
// FREE_IT results are freed here with free(), as ib_util_malloc takes them
// from malloc.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <gtest/gtest.h>

#include "dates_mix.h"
#include "free_it.h"
#include "hostile_calendar.h"
#include "reference_dates.h"

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <random>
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

// ---- Against the snprintf reference ----------------------------------------
// DATE_TO_STR and ZB_datetime_to_str against their snprintf reference
// (tests/reference/reference_dates.h), which decodes the fields on its own:
// every text must be identical to the byte, its length too. The random
// serials are aimed at the places where a fast path goes wrong: the ends of
// the calendar and of the 16-bit year, the wrap of the day number, the ends
// of 32 bits, fractions a hair on either side of a whole second, NaN,
// infinities, negative zero, huge and tiny magnitudes, negative serials.

// Ten million random serials per text in the plain build; the sanitizer
// build checks the same kinds of input in a smaller number.
#if defined(__SANITIZE_ADDRESS__)
constexpr long random_serials = 2000000;
#else
constexpr long random_serials = 10000000;
#endif

using zbmix::hard_serial;
using zbmix::inf;
using zbmix::specials;

std::string hex(double x)
{
    char text[40];
    std::snprintf(text, sizeof text, "%a", x);
    return text;
}

// Writes both texts of a serial and records a difference; false on one.
template <class Fast, class Reference>
bool agrees(double x, Fast fast, Reference reference, long& failures)
{
    char got[zb::result_size];
    char want[zb::result_size];
    std::memset(got, 'X', sizeof got);
    const std::size_t got_length = fast(x, got);
    const std::size_t want_length = reference(x, want);
    const bool same = got_length == want_length && std::strlen(got) == got_length &&
                      std::strcmp(got, want) == 0;
    if (!same && ++failures <= 10)
        ADD_FAILURE() << hex(x) << " (" << x << "): got \"" << got << "\" (" << got_length
                      << "), reference \"" << want << "\" (" << want_length << ")";
    return same;
}

template <class Fast, class Reference>
void expect_random_serials_agree(Fast fast, Reference reference, std::uint64_t seed)
{
    std::mt19937_64 g(seed);
    long failures = 0;
    for (long i = 0; i < random_serials && failures < 10; ++i)
        agrees(hard_serial(g), fast, reference, failures);
    for (double x : specials)
        agrees(x, fast, reference, failures);
    EXPECT_EQ(failures, 0);
}

TEST(DatesDifferential, DateTextOfRandomSerials)
{
    expect_random_serials_agree(zb::write_date, zbref::write_date, 20100315);
}

TEST(DatesDifferential, DateTimeTextOfRandomSerials)
{
    expect_random_serials_agree(zb::write_datetime, zbref::write_datetime, 20100517);
}

// Every value of the 16-bit year, five-digit years and the wrap to year 0
// included: the first and last day of each year from 0001 up to 65536 years
// later, through both texts.
TEST(DatesDifferential, FirstAndLastDayOfEveryYearOfTheField)
{
    long failures = 0;
    for (std::int64_t y = 1; y <= 65536 + 400 && failures < 10; ++y) {
        const std::int64_t before = y - 1;
        const std::int64_t first = before * 365 + before / 4 - before / 100 + before / 400 - 693593;
        const std::int64_t leap = (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 1 : 0;
        for (const double x : {static_cast<double>(first), static_cast<double>(first + 364 + leap)}) {
            agrees(x, zb::write_date, zbref::write_date, failures);
            agrees(x + 0.999, zb::write_datetime, zbref::write_datetime, failures);
        }
    }
    EXPECT_EQ(failures, 0);
}

// Every whole second of the day, exactly and one ulp to either side, on days
// whose counts leave few or many bits for the fraction, before and after
// 1899-12-30.
TEST(DatesDifferential, EverySecondOfTheDayAndItsNeighbours)
{
    long failures = 0;
    for (const double day : {0.0, 40252.0, -1.0, -693593.0, 2958465.0, 23242572.0}) {
        for (int s = 0; s <= 86400 && failures < 10; ++s) {
            const double fraction = s / 86400.0;
            const double x = day < 0 ? day - fraction : day + fraction;
            for (const double y : {x, std::nextafter(x, inf), std::nextafter(x, -inf)})
                agrees(y, zb::write_datetime, zbref::write_datetime, failures);
        }
    }
    EXPECT_EQ(failures, 0);
}

// The entry points are the writers in a result block: the same texts.
TEST(DatesDifferential, EntryPointsGiveTheWritersTexts)
{
    std::mt19937_64 g(1899);
    for (int i = 0; i < 20000; ++i) {
        const double x = hard_serial(g);
        char want[zb::result_size];
        zbref::write_date(x, want);
        EXPECT_EQ(take_result(ZB_date_to_str(&x)), want) << hex(x);
        zbref::write_datetime(x, want);
        EXPECT_EQ(take_result(ZB_datetime_to_str(&x)), want) << hex(x);
        if (HasFailure())
            break;
    }
}

// ---- Hostile inputs --------------------------------------------------------
// The date entry points given the doubles, integers and texts of
// hostile_calendar.h and every short text over digits, points, signs and
// blanks: each answer a well-formed value.

using zb::field;

std::string text_of(char* result)
{
    if (result == nullptr)
        return "<null>";
    std::string text = result;
    std::free(result);
    return text;
}

TEST(DatesHostile, DoublesDecodeToWellFormedFields)
{
    for (double x : hostile::doubles) {
        field y = 1, m = 1, d = 1, h = 1, mi = 1, s = 1, ms = 1;
        zb::decode_date(x, y, m, d);
        zb::decode_time(x, h, mi, s, ms);
        if (m == 0) {
            EXPECT_EQ(y + d, 0) << x;
        } else {
            EXPECT_LE(m, 12) << x;
            EXPECT_GE(d, 1) << x;
            EXPECT_LE(d, zb::days_in_month(y, m)) << x;
        }
        // 24:00:00.000 is possible only for a fraction within a hair of 1.
        EXPECT_LE(h * 3600000 + mi * 60000 + s * 1000 + ms, 86400000) << x;
        EXPECT_LE(mi, 59) << x;
        EXPECT_LE(s, 59) << x;
        EXPECT_LE(ms, 999) << x;

        EXPECT_EQ(ZB_day(&x), d) << x;
        EXPECT_EQ(ZB_month(&x), m) << x;
        EXPECT_EQ(ZB_year(&x), y) << x;
        const int32_t weekday = ZB_day_of_week(&x);
        if (zb::day_number_of(x) <= 0) {
            EXPECT_EQ(weekday, 0) << x;
        } else {
            EXPECT_TRUE(weekday >= 1 && weekday <= 7) << x;
        }

        char date[24], datetime[48];
        std::snprintf(date, sizeof date, "%02u.%02u.%04u", unsigned{d}, unsigned{m}, unsigned{y});
        std::snprintf(datetime, sizeof datetime, "%s %02u:%02u:%02u", date, unsigned{h},
                      unsigned{mi}, unsigned{s});
        EXPECT_EQ(text_of(ZB_date_to_str(&x)), date) << x;
        EXPECT_EQ(text_of(ZB_datetime_to_str(&x)), datetime) << x;
    }
}

TEST(DatesHostile, EncodeAtTheIntegerLimits)
{
    for (int32_t a : hostile::ints) {
        for (int32_t b : hostile::ints) {
            for (int32_t c : hostile::ints) {
                EXPECT_TRUE(hostile::is_date_or_zero(ZB_encode_date(&a, &b, &c))) << a << " " << b << " " << c;
                const double t = ZB_encode_time(&a, &b, &c);
                EXPECT_TRUE(t >= 0.0 && t <= 65535 * 3661 / 86400.0) << a << " " << b << " " << c;
            }
        }
    }
}

double parse(const std::string& s, std::string& after)
{
    // Exactly the text and its NUL, so that a read past the NUL is caught.
    const std::unique_ptr<char[]> bytes(new char[s.size() + 1]);
    std::memcpy(bytes.get(), s.c_str(), s.size() + 1);
    const double v = ZB_str_to_date(bytes.get());
    after.assign(bytes.get(), s.size() + 1);
    return v;
}

TEST(DatesHostile, TextsOfUpTo12Bytes)
{
    const char* texts[] = {
        "", ".", "..", "...", "............", " ", "\t\n\v\f\r ", "+", "-", "+-1.1.1", "--1.1.1",
        "999999999999", "99999999999.", ".99999999999", "9999.9999.99", "-2147483649.",
        "2147483648.1", "1.1.-0", "0.0.0", "00000000001.", "1.1.00002010", "\xFF.\x80.\x01",
        "31.12.9999", "1.1.1", "1.1.0", "32.1.2010",
    };
    for (const char* text : texts) {
        std::string after;
        const double v = parse(text, after);
        EXPECT_TRUE(hostile::is_date_or_zero(v)) << '"' << text << "\" " << v;
    }
    std::string after;
    EXPECT_EQ(parse("1.1.00002010", after), 40179.0);
    EXPECT_EQ(parse("31.12.9999", after), hostile::last_serial);
    EXPECT_EQ(parse("+-1.1.1", after), 0.0);
}

// Every text of up to six bytes over digits, points, signs and blanks.
TEST(DatesHostile, EveryShortTextOverAFewBytes)
{
    const char alphabet[] = {'1', '9', '.', '-', ' '};
    std::string text;
    long count = 0;
    for (int length = 0; length <= 6; ++length) {
        long combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= 5;
        for (long n = 0; n < combinations; ++n) {
            text.clear();
            for (long k = n, i = 0; i < length; ++i, k /= 5)
                text += alphabet[k % 5];
            std::string after;
            const double v = parse(text, after);
            ++count;
            ASSERT_TRUE(hostile::is_date_or_zero(v)) << '"' << text << "\" " << v;
            // Only the first two points become NUL; nothing else changes.
            std::string expected = text;
            for (int points = 0, i = 0; i < length && points < 2; ++i)
                if (expected[static_cast<std::size_t>(i)] == '.') {
                    expected[static_cast<std::size_t>(i)] = '\0';
                    ++points;
                }
            ASSERT_EQ(after, expected + '\0') << '"' << text << '"';
        }
    }
    EXPECT_EQ(count, 1 + 5 + 25 + 125 + 625 + 3125 + 15625);
}

}  // namespace
