// Rounding by text and the small numeric functions. round_by_text is checked
// against a reference that finds the integer text of the nudged product from
// the double's bits with exact integer arithmetic (no printf, no rounding
// function), then reads it back the way the routine's contract says.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <gtest/gtest.h>

#include "numbers_differential.h"
#include "reference_numbers.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double two_53 = 9007199254740992.0;

// Decimal digits of mant * 2^shift (shift >= 0), by base-10^9 limbs.
std::string decimal_of(std::uint64_t mant, int shift)
{
    constexpr std::uint64_t base = 1000000000;
    std::vector<std::uint64_t> limbs;  // little end first
    do {
        limbs.push_back(mant % base);
        mant /= base;
    } while (mant != 0);
    while (shift > 0) {
        const int step = shift < 29 ? shift : 29;  // limb * 2^29 < 2^59
        std::uint64_t carry = 0;
        for (auto& limb : limbs) {
            const std::uint64_t t = (limb << step) + carry;
            limb = t % base;
            carry = t / base;
        }
        while (carry != 0) {
            limbs.push_back(carry % base);
            carry /= base;
        }
        shift -= step;
    }
    std::string text = std::to_string(limbs.back());
    for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it) {
        const std::string part = std::to_string(*it);
        text += std::string(9 - part.size(), '0') + part;
    }
    return text;
}

// Nearest integer to a finite q, an exact half away from zero, as text with
// a minus sign for every negative q ("-0" included).
std::string integer_text(double q)
{
    const auto bits = std::bit_cast<std::uint64_t>(q);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t mant = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;
    if (biased != 0) {
        mant |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    std::string digits;
    if (e >= 0) {
        digits = decimal_of(mant, e);
    } else if (-e >= 64) {
        digits = "0";  // |q| < 2^53 * 2^-64: below one half
    } else {
        const int s = -e;
        std::uint64_t whole = mant >> s;
        const std::uint64_t rest = mant & ((std::uint64_t{1} << s) - 1);
        if (rest >= (std::uint64_t{1} << (s - 1)))
            ++whole;
        digits = decimal_of(whole, 0);
    }
    return (negative ? "-" : "") + digits;
}

// The routine's contract for 0 <= n <= 22, from the exact integer text.
double reference_round(double x, int n)
{
    double scale = 1.0;
    for (int i = 0; i < n; ++i)
        scale *= 10.0;  // exact up to 10^22
    const double product = x * scale;
    if (std::fabs(product) >= two_53)
        return x;
    const double q = x >= 0 ? product + 1e-9 : product - 1e-9;
    const std::string text = integer_text(q);
    double sign = 1.0;
    std::size_t i = 0;
    if (text[0] == '-') {
        sign = -1.0;
        i = 1;
    }
    double v = 0.0;
    for (; i < text.size(); ++i)
        v = v * 10.0 + static_cast<double>(text[i]) - 48.0;
    return (v * sign) / scale;
}

bool same(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

struct RoundCase {
    double x;
    std::int32_t n;
    double expected;
};

void expect_rounds(const RoundCase& c)
{
    const double got = zb::round_by_text(c.x, c.n);
    EXPECT_TRUE(same(got, c.expected))
        << "round_by_text(" << c.x << ", " << c.n << ") = " << got << ", expected " << c.expected;
}

TEST(RoundingByText, DecimalHalvesGoAwayFromZero)
{
    const RoundCase cases[] = {
        {2.5, 0, 3.0},
        {-2.5, 0, -3.0},
        {0.5, 0, 1.0},
        {1.5, 0, 2.0},
        {1.005, 2, 1.01},  // held as 1.00499999999999989...
        {0.125, 2, 0.13},
        {1234.5678, 2, 1234.57},
        {1234.5678, -1, 1235.0},  // negative decimals: whole numbers
        {1234.5678, INT_MIN, 1235.0},
        {-1.005, 2, -1.01},
        {2.675, 2, 2.68},
        {0.0005, 3, 0.001},
        {3.25, 1, 3.3},
        {1234.4999, 0, 1234.0},
    };
    for (const auto& c : cases)
        expect_rounds(c);
}

TEST(RoundingByText, BinaryHalvesBeyondTheNudgeGoAwayFromZero)
{
    // From 2^24 the nudge is lost; glibc's "%.0f" would pick the even side.
    const RoundCase cases[] = {
        {16777218.5, 0, 16777219.0},
        {-16777218.5, 0, -16777219.0},
        {16777216.5, 0, 16777217.0},
        {4503599627370494.5, 0, 4503599627370495.0},
        {-4503599627370495.5, 0, -4503599627370496.0},
        {1677721.85, 1, 1677721.9},
    };
    for (const auto& c : cases)
        expect_rounds(c);
}

TEST(RoundingByText, SignOfZeroFollowsTheText)
{
    // "-0" keeps the minus sign; negative zero itself takes the x >= 0 path.
    const RoundCase cases[] = {
        {-0.4, 0, -0.0},
        {-0.001, 2, -0.0},
        {-1e-300, 5, -0.0},
        {-0.0, 0, 0.0},
        {-0.0, 3, 0.0},
        {0.0, 9, 0.0},
        {-0.0, 15, 0.0},
        {-0.0, INT_MAX, 0.0},
        {4.9e-324, 0, 0.0},
        {-4.9e-324, 0, -0.0},
    };
    for (const auto& c : cases)
        expect_rounds(c);
}

TEST(RoundingByText, ManyDecimalsUseTheTruePowerOfTen)
{
    // A 32-bit scale would wrap from 10 decimals on (to 0 from 32 on).
    const RoundCase cases[] = {
        {1.00000000005, 10, 1.0000000001},
        {0.123456789012345678, 12, 0.123456789012},
        {-0.123456789012345678, 15, -0.123456789012346},
        {6e-16, 15, 1e-15},
        {3e-16, 15, 0.0},
        {1e-300, 305, 1e-300},
        {4e-300, 299, 0.0},
        {-6e-300, 299, -1e-299},
        // 10^330 is no double, but |x| * 10^330 is about 5e6: still rounded.
        {4.9406564584124654e-324, 330, 4.9406564584124654e-324},
        {4.9406564584124654e-324, 323, 0.0},
    };
    for (const auto& c : cases)
        expect_rounds(c);
}

TEST(RoundingByText, NothingLeftToRoundGivesTheValueItself)
{
    // |x| * 10^n >= 2^53: the double has no digit there, so no text read-back
    // may add noise (0.5 must not come back as 0.4999999999999999).
    const RoundCase cases[] = {
        {0.5, 38, 0.5},
        {1234567.0, 38, 1234567.0},
        {0.1, 17, 0.1},
        {-0.1, 17, -0.1},
        {1e-30, 50, 1e-30},
        {2.0 / 3.0, 400, 2.0 / 3.0},
        {4.9406564584124654e-324, 340, 4.9406564584124654e-324},
        {-4.9406564584124654e-324, 1000, -4.9406564584124654e-324},
        {123.456, INT_MAX, 123.456},
        {std::numeric_limits<double>::max(), 10, std::numeric_limits<double>::max()},
    };
    for (const auto& c : cases)
        expect_rounds(c);
}

TEST(RoundingByText, ValuesWithoutAFittingTextComeBackUnchanged)
{
    const double max = std::numeric_limits<double>::max();
    const RoundCase cases[] = {
        {infinity, 2, infinity},
        {-infinity, 0, -infinity},
        {infinity, INT_MAX, infinity},
        {-infinity, INT_MIN, -infinity},
        {max, 9, max},     // the product overflows
        {-max, 0, -max},   // 309 digits
        {1e120, 9, 1e120}, // 130 digits
        {-1e117, 9, -1e117},
        {-2e126, 0, -2e126},  // a minus sign and 127 digits
    };
    for (const auto& c : cases)
        expect_rounds(c);
    EXPECT_TRUE(std::isnan(zb::round_by_text(not_a_number, 2)));
    EXPECT_TRUE(std::isnan(zb::round_by_text(-not_a_number, INT_MAX)));
}

TEST(RoundingByText, NoDigitLeftAtAnyDecimalsCountGivesTheValueItself)
{
    // Where no digit is left, a read-back of the 16 or more digits would drift
    // by a few units.
    const double big = 1.2345678901234569e23;
    const RoundCase cases[] = {
        {20542780832.956398, 6, 20542780832.956398},  // not 20542780832.9564
        {1e100, 0, 1e100},                             // not 1.0000000000000006e100
        {big, 0, big},
        {-big, 3, -big},
        {two_53, 0, two_53},
        {-two_53, -7, -two_53},
        {two_53 / 10, 1, two_53 / 10},
        {123456789012345678901234567890.0, 9, 123456789012345678901234567890.0},
        {-9.9e125, 0, -9.9e125},
        {1e300, 5, 1e300},
        // Just below 2^53 the digits are still read back.
        {4503599627370495.5, 0, 4503599627370496.0},
    };
    for (const auto& c : cases)
        expect_rounds(c);
    // Within 48 of 2^53 the read-back's own sums pass 2^53 and round: the
    // result follows the read-back as written, as the reference does it.
    // 9007199254740991 itself comes back as 9007199254740992.
    for (double x : {900719925474099.15, 900719925474099.05, -900719925474099.1})
        expect_rounds({x, 1, reference_round(x, 1)});
    expect_rounds({9007199254740991.0, 0, two_53});
}

// A few million random cases in the normal build, fewer under the
// sanitizers.
long long random_rounds() { return differential::random_cases(3000000, 500000); }

// One random case: false, with the case reported, when round_by_text and the
// exact reference differ.
bool agrees_with_reference(double x, int n)
{
    const double expected = reference_round(x, n);
    const double got = zb::round_by_text(x, n);
    if (same(got, expected))
        return true;
    ADD_FAILURE() << std::hexfloat << "x = " << x << " n = " << n << ": got " << got
                  << ", expected " << expected;
    return false;
}

TEST(RoundingByText, AgreesWithExactReferenceOnRandomValues)
{
    std::mt19937_64 rng(20240517);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    std::uniform_real_distribution<double> one_two(1.0, 2.0);
    std::uniform_int_distribution<int> decimals(0, 9);
    std::uniform_int_distribution<int> coin(0, 1);
    const long long rounds = random_rounds();
    int mismatches = 0;
    for (long long i = 0; i < rounds && mismatches < 20; ++i) {
        const int n = decimals(rng);
        const double sign = coin(rng) != 0 ? -1.0 : 1.0;
        double x = 0;
        switch (i % 4) {
        case 0: {  // ordinary magnitudes, 1e-12 to 1e19
            x = sign * unit(rng) * std::pow(10.0, std::uniform_int_distribution<int>(-12, 18)(rng));
            break;
        }
        case 1: {  // at and around decimal halves: (k + 0.5) / 10^n
            const int digits = std::uniform_int_distribution<int>(0, 15 - n)(rng);
            const auto top = static_cast<std::uint64_t>(std::pow(10.0, digits));
            const auto k = std::uniform_int_distribution<std::uint64_t>(0, top)(rng);
            x = sign * (static_cast<double>(k) + 0.5) / std::pow(10.0, n);
            for (int step = std::uniform_int_distribution<int>(-2, 2)(rng); step != 0;
                 step += step > 0 ? -1 : 1)
                x = std::nextafter(x, step > 0 ? infinity : -infinity);
            break;
        }
        case 2: {  // 2^24 to 2^60, with exact binary halves up to 2^52
            const int e = std::uniform_int_distribution<int>(24, 60)(rng);
            x = std::ldexp(one_two(rng), e);
            if (e < 52 && coin(rng) != 0)
                x = std::floor(x) + 0.5;
            x *= sign;
            break;
        }
        default: {  // any bits with a binary exponent from -40 to 420
            const auto biased = std::uniform_int_distribution<std::uint64_t>(1023 - 40, 1023 + 420)(rng);
            const std::uint64_t mant = rng() & ((std::uint64_t{1} << 52) - 1);
            x = sign * std::bit_cast<double>((biased << 52) | mant);
            break;
        }
        }
        if (!agrees_with_reference(x, n))
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(RoundingByText, AgreesWithExactReferenceFromTenToTwentyTwoDecimals)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    std::uniform_int_distribution<int> decimals(10, 22);
    const long long rounds = random_rounds() / 10;
    int mismatches = 0;
    for (long long i = 0; i < rounds && mismatches < 20; ++i) {
        const int n = decimals(rng);
        // Magnitudes on both sides of |x| * 10^n = 2^53.
        const int e = std::uniform_int_distribution<int>(-n - 3, 17 - n)(rng);
        double x = unit(rng) * std::pow(10.0, e);
        if (i % 2 != 0)
            x = -x;
        if (i % 3 == 0)  // a decimal half at n places
            x = (std::round(x * std::pow(10.0, n)) + 0.5) / std::pow(10.0, n);
        if (!agrees_with_reference(x, n))
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(RoundingByText, EntryPointReadsValueAndDecimals)
{
    const double x = -16777218.5;
    const std::int32_t n = 0;
    EXPECT_EQ(ZB_round(&x, &n), -16777219.0);
    const double y = 1.005;
    const std::int32_t two = 2;
    EXPECT_EQ(ZB_round(&y, &two), 1.01);
}

TEST(RoundingArithmetic, AbsValues)
{
    for (const auto& [x, expected] : {std::pair{-2.5, 2.5}, {2.5, 2.5}, {-0.0, 0.0}, {-infinity, infinity}}) {
        const double got = ZB_abs(&x);
        EXPECT_TRUE(same(got, expected)) << x;
    }
}

TEST(RoundingArithmetic, SignOfValues)
{
    const std::pair<double, double> cases[] = {
        {0.0, 0.0}, {-0.0, 0.0},  {3.5, 1.0},  {-1e-300, -1.0}, {4.9e-324, 1.0},
        {infinity, 1.0}, {-infinity, -1.0}, {not_a_number, -1.0}, {-not_a_number, -1.0},
    };
    for (const auto& [x, expected] : cases) {
        const double got = ZB_sign(&x);
        EXPECT_TRUE(same(got, expected)) << x << " gave " << got;
    }
}

TEST(RoundingArithmetic, ModTakesTheSignOfTheDividendAndNeverTraps)
{
    struct Case {
        std::int32_t a, b, expected;
    };
    const Case cases[] = {
        {7, 3, 1},
        {-7, 3, -1},
        {7, -3, 1},
        {-7, -3, -1},
        {6, 3, 0},
        {INT_MIN, 3, -2},
        {INT_MAX, INT_MIN, INT_MAX},
        {INT_MIN, INT_MIN, 0},
        {INT_MIN, INT_MAX, -1},
        // No 32-bit quotient: a = b * q + r with q = 0 and with r = 0.
        {5, 0, 5},
        {INT_MIN, 0, INT_MIN},
        {0, 0, 0},
        {INT_MIN, -1, 0},
        {INT_MAX, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZB_mod(&c.a, &c.b), c.expected) << c.a << " mod " << c.b;
}

TEST(RoundingArithmetic, SafeDivFallsBackOnlyStrictlyInsideTheNearZeroBounds)
{
    struct Case {
        double a, b, c, expected;
    };
    const Case cases[] = {
        {1, 0, 99, 99},
        {1, -0.0, 99, 99},
        {1, 1e-51, 99, 99},
        {1, -1e-51, 99, 99},
        {1, 4.9e-324, 99, 99},
        {1, 1e-49, 99, 1 / 1e-49},
        {1, 1e-50, 99, 1 / 1e-50},
        {1, -1e-50, 99, 1 / -1e-50},
        {6, -3, 99, -2},
        {1, infinity, 99, 0},
        {0, 0, not_a_number, not_a_number},
    };
    for (const auto& c : cases) {
        const double got = ZB_safediv(&c.a, &c.b, &c.c);
        EXPECT_TRUE(same(got, c.expected)) << c.a << " / " << c.b << " gave " << got;
    }
    // A denominator that is not a number fails both comparisons and divides.
    const double a = 1, b = not_a_number, c = 99;
    EXPECT_TRUE(std::isnan(ZB_safediv(&a, &b, &c)));
}

// ---- Against the snprintf reference ----------------------------------------
// ROUND and RND: round_by_text against zbref::round to the last bit, over the
// random inputs of numbers_differential.h.

using namespace differential;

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

TEST(RoundingDifferential, RoundOnOrdinaryValues)
{
    run_cases(half_count(), 101, [](Rng& rng, long long) {
        return round_agrees(ordinary_value(rng), pick(rng, -2, 8));
    });
}

TEST(RoundingDifferential, RoundAtTheHardPlaces)
{
    run_cases(half_count(), 102, [](Rng& rng, long long) {
        const int n = hard_decimals(rng);
        return round_agrees(hard_value(rng, n), n);
    });
}

}  // namespace
