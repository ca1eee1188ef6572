// DATE_TO_STR and ZB_datetime_to_str against their snprintf reference
// (tests/reference/reference_dates.h), which decodes the fields on its own:
// every text must be identical to the byte, its length too. The random
// serials are aimed at the places where a fast path goes wrong: the ends of
// the calendar and of the 16-bit year, the wrap of the day number, the ends
// of 32 bits, fractions a hair on either side of a whole second, NaN,
// infinities, negative zero, huge and tiny magnitudes, negative serials.
#include "reference_dates.h"
#include "zbudf.h"
#include "zbudf_internal.h"

#include <gtest/gtest.h>

#include "free_it.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// Ten million random serials per text in the plain build; the sanitizer
// build checks the same kinds of input in a smaller number.
#if defined(__SANITIZE_ADDRESS__)
constexpr long random_serials = 2000000;
#else
constexpr long random_serials = 10000000;
#endif

constexpr double inf = std::numeric_limits<double>::infinity();

// Day counts where the decoding changes its course, as serials.
constexpr double edges[] = {
    -2147483649.0, -2147483648.0, -693595.0, -693594.0, -693593.0,  // before 0001-01-01
    -1.0, 0.0, 1.0,                                                  // 1899-12-30
    -657435.0, -657434.0,                                            // 0100-12-31 .. 0101-01-01
    -546701.0, -546700.0,                                            // 0400-12-31 .. 0401-01-01
    36891.0, 36892.0, 41274.0,                                       // 2000-12-31, 2001-01-01, 2012-12-31
    2958465.0, 2958466.0,                                            // 9999-12-31 .. 10000-01-01
    2958464.0 + 146097.0,                                            // the next 400-year end
    20892283.0,                                                      // 9999-12-31 + 65535 years
    23242572.0, 23242573.0,                                          // 65535-12-31 .. 65536-01-01
    23279462.0, 23279463.0, 23279464.0,                              // 366th day of wrapped 100
    2146790053.0, 2146790054.0,                                      // the day number's wrap
    2147483647.0, 2147483648.0,
};

// Doubles that are no ordinary serial.
const double specials[] = {
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    std::bit_cast<double>(std::uint64_t{0x7FF0000000000001}),
    std::bit_cast<double>(std::uint64_t{0xFFF8000000000123}),
    inf,
    -inf,
    0.0,
    -0.0,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    DBL_MIN,
    -DBL_MIN,
    DBL_MAX,
    -DBL_MAX,
    std::nextafter(1.0, 0.0),
    -std::nextafter(1.0, 0.0),
    4503599627370496.0,                          // 2^52
    std::nextafter(4503599627370496.0, 0.0),     // 2^52 - 0.5
    -std::nextafter(4503599627370496.0, 0.0),
    9007199254740992.0,                          // 2^53
    9.2233720368547758e18,                       // 2^63
    -9.2233720368547758e18,
    1.8446744073709552e19,                       // 2^64
    1e300,
    -1e300,
};

// One serial of a kind chosen at random.
double hard_serial(std::mt19937_64& g)
{
    auto below = [&g](std::uint64_t n) { return g() % n; };
    const double unit = std::ldexp(static_cast<double>(g() >> 11), -53);  // [0, 1)
    switch (below(8)) {
    case 0:  // any bit pattern: NaNs, infinities, denormals, every sign and magnitude
        return std::bit_cast<double>(g());
    case 1: {  // any day of the 32-bit range and a little beyond, with a fraction
        const auto day = static_cast<std::int64_t>(below(std::uint64_t{1} << 32)) - 2147483650LL;
        return static_cast<double>(day) + (day < 0 ? -unit : unit);
    }
    case 2: {  // a few days on either side of an edge, with a fraction
        const double day = edges[below(std::size(edges))] + static_cast<double>(below(9)) - 4.0;
        return day + (day < 0 ? -unit : unit) * static_cast<double>(below(2));
    }
    case 3: {  // a whole second of a day, then a few ulps to either side
        const double day = static_cast<double>(below(2 * 3652059)) - 693593.0 - 3652059.0;
        const double second = static_cast<double>(below(86401)) / 86400.0;
        double x = day + (day < 0 ? -second : second);
        const int steps = static_cast<int>(below(9)) - 4;
        for (int i = 0; i < steps; ++i)
            x = std::nextafter(x, inf);
        for (int i = 0; i > steps; --i)
            x = std::nextafter(x, -inf);
        return x;
    }
    case 4: {  // a whole millisecond of a day of the modern era, one ulp to either side
        const double day = static_cast<double>(below(73049));  // 1899-12-30 .. 2099-12-31
        const double ms = static_cast<double>(below(86400001)) / 86400000.0;
        const double x = day + ms;
        const std::uint64_t pick = below(3);
        return pick == 0 ? x : std::nextafter(x, pick == 1 ? inf : -inf);
    }
    case 5:  // a special double
        return specials[below(std::size(specials))];
    case 6: {  // a random magnitude from the smallest denormal to the largest double
        const int exponent = static_cast<int>(below(2098)) - 1074;
        const double x = std::ldexp(1.0 + unit, exponent);
        return below(2) != 0 ? -x : x;
    }
    default:  // a date of the calendar with any fraction
        return static_cast<double>(below(3652059)) - 693593.0 + unit;
    }
}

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

}  // namespace
