// The differential tests of the number writers: each against its plain
// snprintf reference (tests/reference/reference_numbers.h), to the byte,
// over ten million random inputs per function with a fixed seed, aimed at
// the hard places: exact halves and their neighbours, every decimals count
// from -2 to 40, magnitudes from 1e-30 to 1e300, values at and around 2^53,
// negative zero, infinities and NaN, widths at the limits. This header holds
// their inputs and their loop; the sanitizer build runs a fiftieth of the
// count. ZBUDF_DIFFERENTIAL_CASES, where set, is the count of every test that
// takes its count from random_cases.
#ifndef ZBUDF_TESTS_NUMBERS_DIFFERENTIAL_H
#define ZBUDF_TESTS_NUMBERS_DIFFERENTIAL_H

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace differential {

inline constexpr double infinity = std::numeric_limits<double>::infinity();
inline constexpr double two_53 = 9007199254740992.0;

// How many random cases a test runs: `plain` in the plain build, `sanitized`
// under the sanitizers, which slow each call down about tenfold; the value
// of ZBUDF_DIFFERENTIAL_CASES where it is set.
inline long long random_cases(long long plain, long long sanitized)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool sanitized_build = true;
#else
    constexpr bool sanitized_build = false;
#endif
    if (const char* env = std::getenv("ZBUDF_DIFFERENTIAL_CASES"))
        return std::atoll(env);
    return sanitized_build ? sanitized : plain;
}

inline long long cases_per_function() { return random_cases(10000000, 200000); }

// Each function runs in two tests of half the count, so that ctest -j
// spreads them.
inline long long half_count() { return (cases_per_function() + 1) / 2; }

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

inline bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Runs `count` cases through `one`, which returns false on a mismatch and
// reports it; stops after 20 mismatches.
template <class F>
void run_cases(long long count, std::uint64_t seed, F one)
{
    Rng rng(seed);
    int mismatches = 0;
    for (long long i = 0; i < count && mismatches < 20; ++i)
        if (!one(rng, i))
            ++mismatches;
    EXPECT_EQ(mismatches, 0);
}

inline bool same_text(const char* fast, std::size_t fast_length, const char* reference, std::size_t ref_length)
{
    return fast_length == ref_length && std::strlen(fast) == fast_length &&
           std::memcmp(fast, reference, fast_length + 1) == 0;
}

}  // namespace differential

#endif  // ZBUDF_TESTS_NUMBERS_DIFFERENTIAL_H
