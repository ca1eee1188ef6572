// The exact fixed-point text of a double by integer arithmetic: split and
// write against exact decimal expansions, and write against the C library's
// "%0*.*f" on random values, where it must answer exactly where its contract
// says it does and never write past the room it is given.
#include "zbudf_internal.h"

#include "../../src/numbers/fixed_text.h"

#include <gtest/gtest.h>

#include "numbers_differential.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double two_64 = 18446744073709551616.0;

std::string written(double x, std::int32_t precision, std::int32_t width, std::size_t room = 255)
{
    char out[256];
    const std::size_t n = zb::fixed::write(x, precision, width, out, room);
    return n == 0 ? "<declined>" : std::string(out, n);
}

// Expected texts from the exact binary value, rounded half to even.
TEST(FixedText, ExactTexts)
{
    struct Case { double x; std::int32_t precision, width; const char* expected; };
    const Case cases[] = {
        {0.125, 2, 0, "0.12"},
        {0.375, 2, 0, "0.38"},
        {2.5, 0, 0, "2"},
        {3.5, 0, 0, "4"},
        {-0.0, 1, 0, "-0.0"},
        {-1.5, 0, 5, "-0002"},
        {-7.0, 0, 3, "-07"},
        {123.456, 3, 10, "000123.456"},
        {9.995, 2, 0, "9.99"},
        {0.9999999, 6, 0, "1.000000"},
        {1.0 / 3, 19, 0, "0.3333333333333333148"},
        {18446744073709549568.0, 0, 0, "18446744073709549568"},  // the largest below 2^64
        // More than 19 decimals: digit by digit.
        {0.1, 20, 0, "0.10000000000000000555"},
        {0.1, 30, 34, "000.100000000000000005551115123126"},
        {1e-7, 25, 0, "0.0000000999999999999999955"},
        {0x1p-72, 22, 0, "0.0000000000000000000002"},
        {0x1p-73, 21, 0, "0.000000000000000000000"},
        {0x1p-1074, 19, 0, "0.0000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written(c.x, c.precision, c.width), c.expected) << c.x << " " << c.precision;
}

TEST(FixedText, DeclinesWhatItDoesNotAnswer)
{
    for (double x : {infinity, -infinity, two_64, -two_64, 1e300})
        for (std::int32_t precision : {0, 6, 19, 20, 40})
            EXPECT_EQ(written(x, precision, 0), "<declined>") << x << " " << precision;
    // Below 2^-72 with more than 21 decimals.
    EXPECT_EQ(written(std::nextafter(0x1p-72, 0.0), 22, 0), "<declined>");
    EXPECT_EQ(written(0x1p-1074, 22, 0), "<declined>");
    // A text longer than the room: "12345.50" is 8 bytes.
    EXPECT_EQ(written(12345.5, 2, 0, 7), "<declined>");
    EXPECT_EQ(written(12345.5, 2, 0, 8), "12345.50");
    EXPECT_EQ(written(1.0, 0, 200, 199), "<declined>");
}

// Every NaN, of either sign and any payload, is "nan", blank-padded to the
// width as the conversion pads a text that is no number.
TEST(FixedText, NotANumberIsNanWhateverItsSign)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double x : {nan, -nan, std::bit_cast<double>(std::uint64_t{0xFFF0000000000123})}) {
        for (std::int32_t precision : {0, 6, 19, 20, 255}) {
            EXPECT_EQ(written(x, precision, 0), "nan") << precision;
            EXPECT_EQ(written(x, precision, 2), "nan") << precision;
            EXPECT_EQ(written(x, precision, 6), "   nan") << precision;
        }
        EXPECT_EQ(written(x, 2, 255), std::string(252, ' ') + "nan");
        EXPECT_EQ(written(x, 2, 6, 5), "<declined>");
        EXPECT_EQ(written(x, 2, 0, 2), "<declined>");
    }
}

TEST(FixedText, SplitGivesSignWholePartAndDecimals)
{
    struct Case { double x; std::int32_t precision; bool negative; std::uint64_t whole, fraction; };
    const Case cases[] = {
        {-0.0, 6, true, 0, 0},
        {1.5, 0, false, 2, 0},
        {2.5, 0, false, 2, 0},
        {-2.5, 1, true, 2, 5},
        {0.9999996, 6, false, 1, 0},
        {123.456, 3, false, 123, 456},
        {0.05, 1, false, 0, 1},  // 0.05000000000000000277 rounds up
        {0x1p-1074, 19, false, 0, 0},
        {18446744073709549568.0, 19, false, 18446744073709549568ULL, 0},
    };
    for (const Case& c : cases) {
        zb::fixed::Parts p{};
        ASSERT_TRUE(zb::fixed::split(c.x, c.precision, p)) << c.x;
        EXPECT_EQ(p.negative, c.negative) << c.x;
        EXPECT_EQ(p.whole, c.whole) << c.x;
        EXPECT_EQ(p.fraction, c.fraction) << c.x;
    }
    zb::fixed::Parts p{};
    for (double x : {infinity, std::numeric_limits<double>::quiet_NaN(), two_64, -1e20})
        EXPECT_FALSE(zb::fixed::split(x, 6, p)) << x;
}

// Each value written into a heap block of exactly room + 1 bytes, once with
// the room its text needs (where the contract says it answers) and once with
// a byte less (where it must decline).
TEST(FixedText, AgreesWithTheCLibraryWhereverItAnswers)
{
    differential::Rng rng(1899);
    const long long count = differential::random_cases(1000000, 20000);
    int mismatches = 0;
    for (long long i = 0; i < count && mismatches < 20; ++i) {
        const std::int32_t precision = differential::pick(rng, 0, 40);
        const std::int32_t width = differential::pick(rng, 0, 1) != 0 ? 0 : differential::pick(rng, 0, 60);
        const double x = differential::hard_value(rng, precision);
        // Every NaN has the text of the positive one, "nan", whatever the C
        // library writes for its sign.
        const double printed = std::isnan(x) ? std::numeric_limits<double>::quiet_NaN() : x;
        char expected[1500];
        const int length = std::snprintf(expected, sizeof expected, "%0*.*f", width, precision, printed);
        ASSERT_GT(length, 0);
        const bool answers = (std::isnan(x) || (std::isfinite(x) && std::fabs(x) < two_64 &&
                                                !(x != 0 && std::fabs(x) < 0x1p-72 && precision > 21))) &&
                             length <= 255;
        for (const std::size_t room : {static_cast<std::size_t>(length), static_cast<std::size_t>(length) - 1}) {
            if (room > 255)
                continue;
            const std::unique_ptr<char[]> out(new char[room + 1]);
            const std::size_t n = zb::fixed::write(x, precision, width, out.get(), room);
            const bool should = answers && room == static_cast<std::size_t>(length);
            const bool right = should ? n == static_cast<std::size_t>(length) && std::strcmp(out.get(), expected) == 0
                                      : n == 0;
            if (!right) {
                ++mismatches;
                ADD_FAILURE() << std::hexfloat << x << " precision " << precision << " width " << width
                              << " room " << room << ": " << (n == 0 ? "declined" : std::string(out.get(), n))
                              << ", C library \"" << expected << '"';
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
