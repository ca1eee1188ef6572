// The number functions against their plain snprintf references
// (tests/reference/reference_numbers.h), to the byte, over ten million
// random inputs per function with a fixed seed, aimed at the hard places:
// exact halves and their neighbours, every decimals count from -2 to 40,
// magnitudes from 1e-30 to 1e300, values at and around 2^53, negative zero,
// infinities and NaN, widths at the limits, every mask of the mask table
// and random masks. The sanitizer build runs a fiftieth of the count;
// ZBUDF_DIFFERENTIAL_CASES sets the count per function.
#include "zbudf_internal.h"

#include "numbers_mix.h"
#include "reference_numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using zbmix::hard_decimals;
using zbmix::hard_value;
using zbmix::ordinary_value;
using zbmix::pick;
using zbmix::random_mask;
using zbmix::rng_t;
using zbmix::table_masks;

long long cases_per_function()
{
    if (const char* env = std::getenv("ZBUDF_DIFFERENTIAL_CASES"))
        return std::atoll(env);
#if defined(__SANITIZE_ADDRESS__)
    return 200000;
#else
    return 10000000;
#endif
}

// Each function runs in two tests of half the count, so that ctest -j
// spreads them.
long long half_count() { return (cases_per_function() + 1) / 2; }

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Runs `count` cases through `one`, which returns false on a mismatch and
// reports it; stops after 20 mismatches.
template <class F>
void run_cases(long long count, std::uint64_t seed, F one)
{
    rng_t rng(seed);
    int mismatches = 0;
    for (long long i = 0; i < count && mismatches < 20; ++i)
        if (!one(rng, i))
            ++mismatches;
    EXPECT_EQ(mismatches, 0);
}

bool same_text(const char* fast, std::size_t fast_length, const char* reference, std::size_t ref_length)
{
    return fast_length == ref_length && std::strlen(fast) == fast_length &&
           std::memcmp(fast, reference, fast_length + 1) == 0;
}

// ---- ROUND and RND ----------------------------------------------------------

bool round_agrees(double x, std::int32_t n)
{
    const double fast = zb::round_by_text(x, n);
    const double reference = zbref::round(x, n);
    if (same_bits(fast, reference))
        return true;
    ADD_FAILURE() << std::hexfloat << "round_by_text(" << x << ", " << n << ") = " << fast
                  << ", reference " << reference;
    return false;
}

TEST(NumbersDifferential, RoundOnOrdinaryValues)
{
    run_cases(half_count(), 101, [](rng_t& rng, long long) {
        return round_agrees(ordinary_value(rng), pick(rng, -2, 8));
    });
}

TEST(NumbersDifferential, RoundAtTheHardPlaces)
{
    run_cases(half_count(), 102, [](rng_t& rng, long long) {
        const int n = hard_decimals(rng);
        return round_agrees(hard_value(rng, n), n);
    });
}

// ---- NUM_TO_STR -------------------------------------------------------------

bool num_to_str_agrees(double x)
{
    char fast[zb::result_size];
    char reference[zb::result_size];
    const std::size_t a = zb::write_num_to_str(x, fast);
    const std::size_t b = zbref::num_to_str(x, reference);
    if (same_text(fast, a, reference, b))
        return true;
    ADD_FAILURE() << std::hexfloat << "NUM_TO_STR(" << x << ") = \"" << fast << "\", reference \""
                  << reference << '"';
    return false;
}

TEST(NumbersDifferential, NumToStrOnOrdinaryValues)
{
    run_cases(half_count(), 201, [](rng_t& rng, long long) { return num_to_str_agrees(ordinary_value(rng)); });
}

TEST(NumbersDifferential, NumToStrAtTheHardPlaces)
{
    run_cases(half_count(), 202, [](rng_t& rng, long long) { return num_to_str_agrees(hard_value(rng, 6)); });
}

// ---- FORMAT -----------------------------------------------------------------

bool format_agrees(double x, std::int32_t w, std::int32_t d)
{
    char fast[zb::result_size];
    char reference[zb::result_size];
    const std::size_t a = zb::write_format(x, w, d, fast);
    const std::size_t b = zbref::format(x, w, d, reference);
    if (same_text(fast, a, reference, b))
        return true;
    ADD_FAILURE() << std::hexfloat << "FORMAT(" << x << ", " << w << ", " << d << ") = \"" << fast
                  << "\", reference \"" << reference << '"';
    return false;
}

TEST(NumbersDifferential, FormatOnOrdinaryValues)
{
    run_cases(half_count(), 301, [](rng_t& rng, long long) {
        return format_agrees(ordinary_value(rng), pick(rng, -12, 12), pick(rng, -1, 6));
    });
}

TEST(NumbersDifferential, FormatAtTheHardPlaces)
{
    run_cases(half_count(), 302, [](rng_t& rng, long long) {
        std::int32_t d = hard_decimals(rng);
        std::int32_t w = pick(rng, -40, 40);
        switch (pick(rng, 0, 5)) {
        case 0: {  // the field at the limits: 254 to 257 wide, either way
            const long long field = pick(rng, 254, 257) * (pick(rng, 0, 1) != 0 ? 1LL : -1LL);
            const long long wide = field - d - (d != 0 ? 1 : 0);
            if (wide >= INT_MIN && wide <= INT_MAX)
                w = static_cast<std::int32_t>(wide);
            break;
        }
        case 1:
            w = pick(rng, 0, 1) != 0 ? INT_MAX : INT_MIN;
            break;
        case 2:
            w = pick(rng, -260, 260);
            break;
        default:
            break;
        }
        return format_agrees(hard_value(rng, d), w, d);
    });
}

// ---- FORMATFLOAT ------------------------------------------------------------

bool formatfloat_agrees(const std::string& mask, double x)
{
    char fast[zb::result_size];
    char reference[zb::result_size];
    const std::size_t a = zb::write_formatfloat(mask.c_str(), x, fast);
    const std::size_t b = zbref::formatfloat(mask.c_str(), x, reference);
    if (same_text(fast, a, reference, b))
        return true;
    ADD_FAILURE() << std::hexfloat << "FORMATFLOAT(\"" << mask << "\", " << x << ") = \"" << fast
                  << "\", reference \"" << reference << '"';
    return false;
}

TEST(NumbersDifferential, FormatFloatOnTheMaskTable)
{
    run_cases(half_count(), 401, [](rng_t& rng, long long i) {
        const std::string mask = table_masks[static_cast<std::size_t>(i) % (sizeof table_masks / sizeof table_masks[0])];
        return formatfloat_agrees(mask, pick(rng, 0, 1) != 0 ? ordinary_value(rng) : hard_value(rng, 4));
    });
}

TEST(NumbersDifferential, FormatFloatOnRandomMasks)
{
    run_cases(half_count(), 402, [](rng_t& rng, long long) {
        const std::string mask = random_mask(rng);
        return formatfloat_agrees(mask, pick(rng, 0, 1) != 0 ? ordinary_value(rng) : hard_value(rng, pick(rng, 0, 12)));
    });
}

}  // namespace
