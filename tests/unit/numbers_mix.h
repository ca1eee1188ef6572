// The inputs of the number writers' differential tests, aimed at the hard
// places: exact halves and their neighbours, every decimals count from -2
// to 40, magnitudes from 1e-30 to 1e300, values at and around 2^53 and
// 2^64, negative zero, infinities and NaN, and masks from a table and at
// random. The Windows modules' comparison with the Linux ones draws on them
// too.
#ifndef ZBUDF_TESTS_NUMBERS_MIX_H
#define ZBUDF_TESTS_NUMBERS_MIX_H

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace differential {

inline constexpr double infinity = std::numeric_limits<double>::infinity();
inline constexpr double two_53 = 9007199254740992.0;

using Rng = std::mt19937_64;

inline int pick(Rng& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

inline double pow10(int k) { return std::pow(10.0, k); }

inline double step(double x, int ulps)
{
    for (; ulps > 0; --ulps)
        x = std::nextafter(x, infinity);
    for (; ulps < 0; ++ulps)
        x = std::nextafter(x, -infinity);
    return x;
}

inline double with_sign(Rng& rng, double x) { return (rng() & 1) != 0 ? -x : x; }

// Values with 0 to 6 decimals, as amounts and measures are.
inline double ordinary_value(Rng& rng)
{
    const int digits = pick(rng, 1, 12);
    const auto k = std::uniform_int_distribution<std::uint64_t>(0, static_cast<std::uint64_t>(pow10(digits)))(rng);
    return with_sign(rng, static_cast<double>(k) / pow10(pick(rng, 0, 6)));
}

// A value aimed at one of the hard places, for `decimals` decimals.
inline double hard_value(Rng& rng, int decimals)
{
    const int d = decimals < 0 ? 0 : decimals > 22 ? 22 : decimals;
    switch (pick(rng, 0, 9)) {
    case 0: {  // decimal halves at d places, and their neighbours
        const int digits = pick(rng, 0, 16);
        const auto k = std::uniform_int_distribution<std::uint64_t>(0, static_cast<std::uint64_t>(pow10(digits)))(rng);
        return with_sign(rng, step((static_cast<double>(k) + 0.5) / pow10(d), pick(rng, -2, 2)));
    }
    case 1: {  // binary halves and quarters: ties of the conversion itself
        const int e = pick(rng, 0, 60);
        const double whole = std::floor(std::ldexp(std::uniform_real_distribution<double>(1, 2)(rng), e));
        const double part = std::ldexp(static_cast<double>(pick(rng, 1, 15)), -pick(rng, 1, 30));
        return with_sign(rng, step(whole + part, pick(rng, -1, 1)));
    }
    case 2:  // magnitudes from 1e-30 to 1e300
        return with_sign(rng, std::uniform_real_distribution<double>(1, 10)(rng) * pow10(pick(rng, -30, 300)));
    case 3: {  // at and around 2^53, also scaled down by the decimals
        const double base = two_53 + static_cast<double>(pick(rng, -200, 200) * 2);
        return with_sign(rng, step(base / pow10(pick(rng, 0, d)), pick(rng, -3, 3)));
    }
    case 4: {  // around 2^64, where the exact integer path ends
        return with_sign(rng, step(18446744073709551616.0, pick(rng, -4, 4)));
    }
    case 5: {  // signed zeros, infinities, NaNs, the extremes
        const double specials[] = {0.0,
                                   infinity,
                                   std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::denorm_min(),
                                   1e-7,
                                   0.5,
                                   1.5,
                                   2.5,
                                   9.5};
        return with_sign(rng, specials[pick(rng, 0, 10)]);
    }
    case 6:  // tiny values: the 124-bit limit of the integer path
        return with_sign(rng, std::ldexp(std::uniform_real_distribution<double>(1, 2)(rng), pick(rng, -1074, -60)));
    case 7: {  // nines that carry into a new digit when rounded
        const int digits = pick(rng, 1, 17);
        return with_sign(rng, step(pow10(digits) - pow10(-pick(rng, 0, 8)) / 2, pick(rng, -2, 2)));
    }
    case 8: {  // any bits
        return std::bit_cast<double>(rng());
    }
    default:
        return ordinary_value(rng);
    }
}

inline int hard_decimals(Rng& rng)
{
    switch (pick(rng, 0, 19)) {
    case 0:
        return pick(rng, 0, 1) != 0 ? INT_MAX : INT_MIN;
    case 1:
        return pick(rng, 290, 350);
    case 2:
        return pick(rng, 41, 255);
    default:
        return pick(rng, -2, 40);
    }
}

inline const char* const table_masks[] = {
    "0.00", "0,00", "0,", "0.##~,_", "0,00~,x", "0,00~,.", "0,00~,_", "0.#~,_", "0.0#", "0,.##",
    "0.0~__'none'", "0~__z", "000", "", "0.000", "0.#", "0.##", "~__'-'", "#,##0.00",
    "0.0000000000", "0." "0000000000" "0000000000" "0000000000", "0,~_;", "0.############",
};

inline std::string random_mask(Rng& rng)
{
    static const char alphabet[] = "0000####..,,~~__''x;zq-";
    std::string mask;
    const int length = pick(rng, 0, pick(rng, 0, 1) != 0 ? 12 : 60);
    for (int i = 0; i < length; ++i) {
        if (pick(rng, 0, 30) == 0)
            mask += static_cast<char>(pick(rng, 1, 255));
        else
            mask += alphabet[pick(rng, 0, sizeof alphabet - 2)];
    }
    if (pick(rng, 0, 40) == 0)  // a long run: counts and texts past the result
        mask.insert(static_cast<std::size_t>(pick(rng, 0, length)), static_cast<std::size_t>(pick(rng, 200, 300)),
                    "0#q,"[pick(rng, 0, 3)]);
    return mask;
}

}  // namespace differential

#endif  // ZBUDF_TESTS_NUMBERS_MIX_H
