// The number functions against their plain snprintf references
// (tests/reference/reference_numbers.h), to the byte, over ten million
// random inputs per function with a fixed seed, aimed at the hard places:
// exact halves and their neighbours, every decimals count from -2 to 40,
// magnitudes from 1e-30 to 1e300, values at and around 2^53, negative zero,
// infinities and NaN, widths at the limits, every mask of the mask table
// and random masks. The sanitizer build runs a fiftieth of the count;
// ZBUDF_DIFFERENTIAL_CASES sets the count per function.
#include "zbudf_internal.h"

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

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double two_53 = 9007199254740992.0;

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

using Rng = std::mt19937_64;

int pick(Rng& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

double pow10(int k) { return std::pow(10.0, k); }

double step(double x, int ulps)
{
    for (; ulps > 0; --ulps)
        x = std::nextafter(x, infinity);
    for (; ulps < 0; ++ulps)
        x = std::nextafter(x, -infinity);
    return x;
}

double with_sign(Rng& rng, double x) { return (rng() & 1) != 0 ? -x : x; }

// Values with 0 to 6 decimals, as amounts and measures are.
double ordinary_value(Rng& rng)
{
    const int digits = pick(rng, 1, 12);
    const auto k = std::uniform_int_distribution<std::uint64_t>(0, static_cast<std::uint64_t>(pow10(digits)))(rng);
    return with_sign(rng, static_cast<double>(k) / pow10(pick(rng, 0, 6)));
}

// A value aimed at one of the hard places, for `decimals` decimals.
double hard_value(Rng& rng, int decimals)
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

int hard_decimals(Rng& rng)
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

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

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
    run_cases(half_count(), 101, [](Rng& rng, long long) {
        return round_agrees(ordinary_value(rng), pick(rng, -2, 8));
    });
}

TEST(NumbersDifferential, RoundAtTheHardPlaces)
{
    run_cases(half_count(), 102, [](Rng& rng, long long) {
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
    run_cases(half_count(), 201, [](Rng& rng, long long) { return num_to_str_agrees(ordinary_value(rng)); });
}

TEST(NumbersDifferential, NumToStrAtTheHardPlaces)
{
    run_cases(half_count(), 202, [](Rng& rng, long long) { return num_to_str_agrees(hard_value(rng, 6)); });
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
    run_cases(half_count(), 301, [](Rng& rng, long long) {
        return format_agrees(ordinary_value(rng), pick(rng, -12, 12), pick(rng, -1, 6));
    });
}

TEST(NumbersDifferential, FormatAtTheHardPlaces)
{
    run_cases(half_count(), 302, [](Rng& rng, long long) {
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

const char* const table_masks[] = {
    "0.00", "0,00", "0,", "0.##~,_", "0,00~,x", "0,00~,.", "0,00~,_", "0.#~,_", "0.0#", "0,.##",
    "0.0~__'none'", "0~__z", "000", "", "0.000", "0.#", "0.##", "~__'-'", "#,##0.00",
    "0.0000000000", "0." "0000000000" "0000000000" "0000000000", "0,~_;", "0.############",
};

std::string random_mask(Rng& rng)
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
    run_cases(half_count(), 401, [](Rng& rng, long long i) {
        const std::string mask = table_masks[static_cast<std::size_t>(i) % (sizeof table_masks / sizeof table_masks[0])];
        return formatfloat_agrees(mask, pick(rng, 0, 1) != 0 ? ordinary_value(rng) : hard_value(rng, 4));
    });
}

TEST(NumbersDifferential, FormatFloatOnRandomMasks)
{
    run_cases(half_count(), 402, [](Rng& rng, long long) {
        const std::string mask = random_mask(rng);
        return formatfloat_agrees(mask, pick(rng, 0, 1) != 0 ? ordinary_value(rng) : hard_value(rng, pick(rng, 0, 12)));
    });
}

}  // namespace
