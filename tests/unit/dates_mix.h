// Serial dates aimed at the places where a date text goes wrong: the ends of
// the calendar and of the 16-bit year, the wrap of the day number, the ends
// of 32 bits, fractions a hair on either side of a whole second, NaN,
// infinities, negative zero, huge and tiny magnitudes, negative serials. The
// date writers' differential tests draw on them, and so does the Windows
// modules' comparison with the Linux ones.
#ifndef ZBUDF_TESTS_DATES_MIX_H
#define ZBUDF_TESTS_DATES_MIX_H

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>

namespace zbmix {

inline constexpr double inf = std::numeric_limits<double>::infinity();

// Day counts where the decoding changes its course, as serials.
inline constexpr double edges[] = {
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
inline const double specials[] = {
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
inline double hard_serial(std::mt19937_64& g)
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

}  // namespace zbmix

#endif  // ZBUDF_TESTS_DATES_MIX_H
