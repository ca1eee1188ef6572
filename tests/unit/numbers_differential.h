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

#include "numbers_mix.h"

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
