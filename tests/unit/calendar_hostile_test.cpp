// Every calendar entry point given the doubles, integers and texts a caller
// should not pass: each answer must still be a well-formed value. Built with
// the sanitizers, these also show that nothing traps or reads outside its
// buffers.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

using zb::field;

// Serials count days from 1899-12-30, which is 0, so earlier dates are negative.
constexpr double first_serial = -693593.0;  // 0001-01-01
constexpr double last_serial = 2958465.0;   // 9999-12-31

// The values crowd around places where a conversion can go wrong: both ends of the calendar, the
// ends of 32 bits, and magnitudes no 64-bit integer holds. The last one would turn into the
// ordinary serial 40315 if its day count were cut to 32 bits.
const double hostile_doubles[] = {
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    std::bit_cast<double>(std::uint64_t{0x7FF0000000000001}),  // signalling NaN
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    DBL_MAX,
    -DBL_MAX,
    1e300,
    -1e300,
    9.3e18,
    -9.3e18,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    DBL_MIN,
    -0.0,
    0.0,
    std::nextafter(1.0, 0.0),
    -std::nextafter(1.0, 0.0),
    -1.5,
    -1.25,
    -693593.5,
    -693594.0,
    -693594.5,
    -693595.75,
    first_serial,
    last_serial,
    last_serial + 0.999999,
    last_serial + 1,
    99999999.0,
    23242572.0,
    23242573.0,
    23279463.0,   // a wrapped common year that would need a 366th day
    23279463.5,
    2146790053.0,
    2146790053.999,
    2146790054.0,
    2147483647.0,
    std::nextafter(2147483648.0, 0.0),
    2147483648.0,
    -2147483648.0,
    -2147483648.75,
    -2147483649.0,
    std::nextafter(-2147483649.0, 0.0),
    4294967296.0 + 40315.0,
};

// 65536 + 3 catches a code cut to 16 bits, which would pass for 3.
const int32_t hostile_codes[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                 65536 + 3, INT32_MAX};

// 65536 + 2010 would pass for the year 2010 if cut to 16 bits. The pairs at 2958465 and -693593
// step over the last and first day of the calendar.
const int32_t hostile_ints[] = {INT32_MIN, INT32_MIN + 1, -65536, -1, 0, 1, 12, 31, 65535, 65536,
                                65536 + 2010, 2958465, 2958466, -693593, -693594, INT32_MAX};

// A whole serial of the calendar, or the 0.0 of a bound outside it.
bool is_date_or_zero(double v)
{
    // NaN fails each comparison and is rejected, and floor rejects a fraction. 0.0 is also the
    // serial of 1899-12-30, so this check cannot tell that date from a missing bound.
    return v == 0.0 || (v >= first_serial && v <= last_serial && v == std::floor(v));
}

// Takes ownership of the result block: the text is copied out before the block is freed. A null
// result becomes a text that matches no date, so the test fails without crashing.
std::string text_of(char* result)
{
    if (result == nullptr)
        return "<null>";
    std::string text = result;
    std::free(result);
    return text;
}

TEST(CalendarHostile, DoublesDecodeToWellFormedFields)
{
    for (double x : hostile_doubles) {
        // Starting at 1 exposes a partial write: a month set to 0 with the year or day left alone
        // fails the sum check below.
        field y = 1, m = 1, d = 1, h = 1, mi = 1, s = 1, ms = 1;
        zb::decode_date(x, y, m, d);
        zb::decode_time(x, h, mi, s, ms);
        // Month 0 marks a serial with no date. The fields are unsigned, so a sum of 0 means that
        // year and day are both 0.
        if (m == 0) {
            EXPECT_EQ(y + d, 0) << x;
        } else {
            EXPECT_LE(m, 12) << x;
            EXPECT_GE(d, 1) << x;
            // The year passed here is the decoded one, which may have wrapped past 65535, so the
            // day must fit the year as it is reported.
            EXPECT_LE(d, zb::days_in_month(y, m)) << x;
        }
        // 24:00:00.000 is possible only for a fraction within a hair of 1.
        EXPECT_LE(h * 3600000 + mi * 60000 + s * 1000 + ms, 86400000) << x;
        // The hour needs no check of its own. The sum above caps it at 24, and 24 * 3600000
        // already makes 86400000, so hour 24 forces the other fields to 0.
        EXPECT_LE(mi, 59) << x;
        EXPECT_LE(s, 59) << x;
        EXPECT_LE(ms, 999) << x;

        EXPECT_EQ(ZB_day(&x), d) << x;
        EXPECT_EQ(ZB_month(&x), m) << x;
        EXPECT_EQ(ZB_year(&x), y) << x;
        const int32_t weekday = ZB_day_of_week(&x);
        // Weekday 0 is the answer for a day number that is not positive; other days must fall in 1
        // to 7.
        if (zb::day_number_of(x) <= 0) {
            EXPECT_EQ(weekday, 0) << x;
        } else {
            EXPECT_TRUE(weekday >= 1 && weekday <= 7) << x;
        }

        // The widths in the formats are minimums: serial 23242572 gives the eleven characters
        // 31.12.65535, and a serial with no date gives 00.00.0000. The buffers leave room for
        // both.
        char date[24], datetime[48];
        std::snprintf(date, sizeof date, "%02u.%02u.%04u", unsigned{d}, unsigned{m}, unsigned{y});
        std::snprintf(datetime, sizeof datetime, "%s %02u:%02u:%02u", date, unsigned{h},
                      unsigned{mi}, unsigned{s});
        EXPECT_EQ(text_of(ZB_date_to_str(&x)), date) << x;
        EXPECT_EQ(text_of(ZB_datetime_to_str(&x)), datetime) << x;
    }
}

// A double as a function returns it. Where doubles come back in the x87
// register (32-bit x86), the load quiets a signalling NaN on the way.
[[gnu::noipa]] double returned(double x) { return x; }

TEST(CalendarHostile, PeriodBoundsOfAnyDoubleAndCode)
{
    for (double x : hostile_doubles) {
        for (int32_t code : hostile_codes) {
            const double begin = ZB_begindate(x, code);
            const double end = ZB_enddate(x, code);
            // Code 1 hands the serial back unchanged. Bits are compared because NaN is unequal to
            // itself and -0.0 equals 0.0, so a plain comparison would fail on the first and miss a
            // lost sign on the second.
            if (code == 1) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(begin), std::bit_cast<std::uint64_t>(returned(x)));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(end), std::bit_cast<std::uint64_t>(returned(x)));
                continue;
            }
            // Code 8 has fixed bounds whatever the serial, NaN included. Its end lies beyond
            // 9999-12-31, so it must skip the calendar check below.
            if (code == 8) {
                EXPECT_EQ(begin, -5.0);
                EXPECT_EQ(end, 99999999.0);
                continue;
            }
            EXPECT_TRUE(is_date_or_zero(begin)) << x << " code " << code << " begin " << begin;
            EXPECT_TRUE(is_date_or_zero(end)) << x << " code " << code << " end " << end;
            // A bound of 0.0 may stand for one outside the calendar. A period running past
            // 9999-12-31 can have a positive begin and an end of 0.0, so order is compared just
            // when both are nonzero.
            if (begin != 0.0 && end != 0.0) {
                EXPECT_LE(begin, end) << x << " code " << code;
            }
        }
        // The empty text offers its NUL as the letter, and the last two bytes are negative where
        // char is signed, which would matter if a letter were used as an index.
        const char* letters[] = {"", "D", "M", "Q", "Y", "W", "-", "\x80", "\xFF"};
        for (const char* letter : letters) {
            const double begin = ZB_begin_of_period(&x, letter);
            const double end = ZB_end_of_period(&x, letter);
            // D is still called, so the sanitizers watch it, but its answers are not held to whole
            // calendar dates.
            if (letter[0] != 'D') {
                EXPECT_TRUE(is_date_or_zero(begin) || begin == -5.0) << x << " " << letter;
                EXPECT_TRUE(is_date_or_zero(end) || end == 99999999.0) << x << " " << letter;
            }
        }
    }
}

TEST(CalendarHostile, IntegerLimits)
{
    for (int32_t day : hostile_ints) {
        for (int32_t code : hostile_codes) {
            const int32_t begin = ZB_rangebegin(&day, &code);
            const int32_t end = ZB_rangeend(&day, &code);
            // The integer versions follow the same two special codes; code 1 returns even
            // INT32_MIN untouched.
            if (code == 1) {
                EXPECT_EQ(begin, day);
                EXPECT_EQ(end, day);
            } else if (code == 8) {
                EXPECT_EQ(begin, -5);
                EXPECT_EQ(end, 99999999);
            } else {
                EXPECT_TRUE(is_date_or_zero(begin)) << day << " code " << code << " " << begin;
                EXPECT_TRUE(is_date_or_zero(end)) << day << " code " << code << " " << end;
            }
        }
    }
    // All 16 * 16 * 16 = 4096 triples go through both encoders, as day parts and as time parts.
    for (int32_t a : hostile_ints) {
        for (int32_t b : hostile_ints) {
            for (int32_t c : hostile_ints) {
                EXPECT_TRUE(is_date_or_zero(ZB_encode_date(&a, &b, &c))) << a << " " << b << " " << c;
                const double t = ZB_encode_time(&a, &b, &c);
                // The bound allows 65535 for each of hours, minutes and seconds: 65535 * (3600 +
                // 60 + 1) seconds, about 2776.9 days. A result of a day or more is therefore
                // accepted.
                EXPECT_TRUE(t >= 0.0 && t <= 65535 * 3661 / 86400.0) << a << " " << b << " " << c;
            }
        }
    }
}

// Returns the parsed serial and, in after, the buffer as the call left it, because ZB_str_to_date
// writes into its argument.
double parse(const std::string& s, std::string& after)
{
    // Exactly the text and its NUL, so that a read past the NUL is caught.
    const std::unique_ptr<char[]> bytes(new char[s.size() + 1]);
    std::memcpy(bytes.get(), s.c_str(), s.size() + 1);
    const double v = ZB_str_to_date(bytes.get());
    // The explicit length keeps the NULs written inside the text; assigning up to the first NUL
    // would lose the rest.
    after.assign(bytes.get(), s.size() + 1);
    return v;
}

TEST(CalendarHostile, TextsOfUpTo12Bytes)
{
    // Among these are missing parts, doubled signs, numbers one past either end of 32 bits, and
    // bytes from 0x80 up.
    const char* texts[] = {
        "", ".", "..", "...", "............", " ", "\t\n\v\f\r ", "+", "-", "+-1.1.1", "--1.1.1",
        "999999999999", "99999999999.", ".99999999999", "9999.9999.99", "-2147483649.",
        "2147483648.1", "1.1.-0", "0.0.0", "00000000001.", "1.1.00002010", "\xFF.\x80.\x01",
        "31.12.9999", "1.1.1", "1.1.0", "32.1.2010",
    };
    for (const char* text : texts) {
        std::string after;
        const double v = parse(text, after);
        EXPECT_TRUE(is_date_or_zero(v)) << '"' << text << "\" " << v;
    }
    std::string after;
    // Leading zeros do not change the year: this is 2010-01-01.
    EXPECT_EQ(parse("1.1.00002010", after), 40179.0);
    EXPECT_EQ(parse("31.12.9999", after), last_serial);
    EXPECT_EQ(parse("+-1.1.1", after), 0.0);
}

// Every text of up to six bytes over digits, points, signs and blanks.
TEST(CalendarHostile, EveryShortTextOverAFewBytes)
{
    const char alphabet[] = {'1', '9', '.', '-', ' '};
    std::string text;
    long count = 0;
    for (int length = 0; length <= 6; ++length) {
        long combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= 5;
        // The number n is read in base 5, lowest digit first, so each n gives a different text.
        // For length 2, n = 7 gives digits 2 and 1, the text ".9".
        for (long n = 0; n < combinations; ++n) {
            text.clear();
            for (long k = n, i = 0; i < length; ++i, k /= 5)
                text += alphabet[k % 5];
            std::string after;
            const double v = parse(text, after);
            ++count;
            ASSERT_TRUE(is_date_or_zero(v)) << '"' << text << "\" " << v;
            // Only the first two points become NUL; nothing else changes.
            std::string expected = text;
            // For "1.9.1." the points at 1 and 3 become NUL and the one at 5 stays.
            for (int points = 0, i = 0; i < length && points < 2; ++i)
                if (expected[static_cast<std::size_t>(i)] == '.') {
                    expected[static_cast<std::size_t>(i)] = '\0';
                    ++points;
                }
            // The added NUL matches the terminator that parse keeps, and std::string compares past
            // the inner NULs.
            ASSERT_EQ(after, expected + '\0') << '"' << text << '"';
        }
    }
    // Guards the loops themselves: a slip in the enumeration would otherwise pass unnoticed with
    // fewer than 19531 texts.
    EXPECT_EQ(count, 1 + 5 + 25 + 125 + 625 + 3125 + 15625);
}

}  // namespace
