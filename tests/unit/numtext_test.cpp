// Fixed numeric text: NUM_TO_STR, FORMAT and STR_TO_NUM through their entry
// points. Random values are checked against texts built from std::to_chars,
// the platform's other decimal conversion, padded and trimmed by the rules
// here; hostile values and field sizes never leave the 256-byte result
// (AddressSanitizer watches the block in the sanitizer build).
#include "zbudf.h"
#include "zbudf_internal.h"

#include <gtest/gtest.h>

#include "free_it.h"
#include "numbers_differential.h"
#include "reference_numbers.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double largest = std::numeric_limits<double>::max();
const std::string asterisks = "**********";

std::string take(char* result) { return take_result(result); }

std::string num_to_str(double x) { return take(ZB_num_to_str(&x)); }

std::string format(double x, std::int32_t w, std::int32_t d) { return take(ZB_format(&x, &w, &d)); }

// x with `precision` decimals, the exact value rounded to nearest (ties to
// even, as glibc's printf), no padding.
std::string fixed(double x, int precision)
{
    char text[1500];
    const auto r = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, precision);
    return std::string(text, r.ptr);
}

TEST(NumtextNumToStr, TrimsZerosAndThePoint)
{
    const std::pair<double, const char*> cases[] = {
        {1234.5, "1234.5"},
        {100.0, "100"},
        {0.1 + 0.2, "0.3"},
        {-0.0, "-0"},
        {0.0000004, "0"},  // six decimals round it away
        {-0.0000004, "-0"},
        {0.0000005000001, "0.000001"},
        {-7.25, "-7.25"},
        {1e17, "100000000000000000"},
    };
    for (const auto& [x, expected] : cases)
        EXPECT_EQ(num_to_str(x), expected) << x;
}

TEST(NumtextNumToStr, CutsAt18CharactersOrGivesAsterisks)
{
    const std::pair<double, const char*> cases[] = {
        {-12345678901.015625, "-12345678901.01562"},  // 19 after trimming: cut, not rounded
        {-1234567890123456.5, "-1234567890123456."},  // the point is the 18th character
        {123456789012345678.0, "123456789012345680"}, // exactly 18
        {-99999999999999984.0, "-99999999999999984"},
        {1234567890123456.75, "1234567890123456.7"},
        {-1e17, "**********"},
        {1e18, "**********"},
        {1e20, "**********"},
    };
    for (const auto& [x, expected] : cases)
        EXPECT_EQ(num_to_str(x), expected) << x;
}

TEST(NumtextNumToStr, HostileValuesStayInsideTheResult)
{
    const std::pair<double, std::string> cases[] = {
        {largest, asterisks},   // 316 characters of "%f"
        {-largest, asterisks},
        {-1e247, asterisks},    // 255 characters of "%f": fills the buffer
        {-2e247, asterisks},    // 256: one past it
        {4.9406564584124654e-324, "0"},
        {-4.9406564584124654e-324, "-0"},
        {infinity, "inf"},      // the conversion's text, no point to trim
        {-infinity, "-inf"},
        {not_a_number, "nan"},  // the module's own text for every NaN
        {-not_a_number, "nan"},
        {std::bit_cast<double>(std::uint64_t{0xFFF0000000000001}), "nan"},
    };
    for (const auto& [x, expected] : cases)
        EXPECT_EQ(num_to_str(x), expected) << x;
}

TEST(NumtextNumToStr, AgreesWithPlatformConversionOnRandomValues)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-8, 19);
    for (int i = 0; i < 100000; ++i) {
        double x = unit(rng) * std::pow(10.0, exponent(rng));
        if (i % 2 != 0)
            x = -x;
        if (i % 5 == 0)  // few decimals, as money and counts have
            x = std::round(x * 100) / 100;
        std::string expected = fixed(x, 6);
        expected.erase(expected.find_last_not_of('0') + 1);
        if (expected.back() == '.')
            expected.pop_back();
        if (expected.size() > 18 && expected.find('.') < 18)
            expected.resize(18);
        if (expected.size() > 18)
            expected = asterisks;
        const std::string got = num_to_str(x);
        ASSERT_EQ(got, expected) << std::hexfloat << x;
    }
}

struct FormatCase {
    double x;
    std::int32_t w, d;
    const char* expected;
};

TEST(NumtextFormat, PadsToIntegerAndDecimalDigits)
{
    const FormatCase cases[] = {
        {3.14159, 3, 2, "003.14"},
        {-3.14159, 3, 2, "-03.14"},  // the sign counts in the width
        {42.0, 4, 0, "0042"},
        {123456.789, 2, 1, "123456.8"},
        {123456.789, 20, 2, "00000000000000123456.79"},  // longer than 18: not cut
        {3.14159, 5, -2, "3.141590"},  // no precision: six decimals; width 4
        {3.14159, -8, 2, "3.14 "},     // width -5: left-aligned, blank-padded
        {-2.0, -3, 0, "-2 "},
        {0.5, 0, 0, "0"},              // the conversion's tie to even
        {7.0, 0, 3, "7.000"},
        {-0.0, 2, 1, "-0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format(c.x, c.w, c.d), c.expected) << c.x << ", " << c.w << ", " << c.d;
}

TEST(NumtextFormat, TextsBeyond255BytesGiveAsterisks)
{
    const std::string zeros(252, '0');
    const FormatCase cases[] = {
        {1.0, 253, 1, nullptr},        // width 255: fits
        {1.0, 254, 1, "**********"},   // width 256
        {1.0, -256, 0, "**********"},
        {1.0, 0, 254, "**********"},   // "1." and 254 decimals
        {1e300, 2, 0, "**********"},   // the value's own 301 digits
        {-largest, 0, 0, "**********"},
        {1.0, 2000000000, 0, "**********"},
        {1.0, -2000000000, 0, "**********"},
    };
    for (const auto& c : cases) {
        const std::string got = format(c.x, c.w, c.d);
        if (c.expected != nullptr)
            EXPECT_EQ(got, c.expected) << c.x << ", " << c.w << ", " << c.d;
        else
            EXPECT_EQ(got, zeros + "1.0");
    }
    EXPECT_EQ(format(1.0, -255, 0), "1" + std::string(254, ' '));
    EXPECT_EQ(format(1.0, 0, 253), "1." + std::string(253, '0'));
}

TEST(NumtextFormat, WidthAndDecimalsAtThe32BitLimits)
{
    // The width w + d + 1 is summed without wrapping: INT_MAX + INT_MAX + 1
    // is no field of width -1, and INT_MAX + INT_MIN + 1 is a width of 0.
    const FormatCase cases[] = {
        {1.0, INT_MAX, INT_MAX, "**********"},
        {1.0, INT_MIN, INT_MIN, "**********"},
        {1.0, INT_MAX, INT_MIN, "1.000000"},
        {1.0, INT_MIN, INT_MAX, "**********"},
        {1.0, INT_MAX - 1, -INT_MAX, "1.000000"},
        {1.0, INT_MAX, 0, "**********"},
        {1.0, INT_MIN, 0, "**********"},
        {1.0, 5, INT_MIN, "**********"},
        {1.0, 0, INT_MIN, "**********"},
        {1.0, -INT_MAX, INT_MAX, "**********"},  // width 1, but INT_MAX decimals
    };
    for (const auto& c : cases)
        EXPECT_EQ(format(c.x, c.w, c.d), c.expected) << c.w << ", " << c.d;
}

TEST(NumtextFormat, NotANumberAndInfinities)
{
    // The conversion's own texts, blank-padded: '0' does not pad them.
    EXPECT_EQ(format(infinity, 4, 0), " inf");
    EXPECT_EQ(format(-infinity, 2, 2), " -inf");
    EXPECT_EQ(format(not_a_number, 0, 0), "nan");
    // Every NaN is "nan", whatever its sign bit, blank-padded either way.
    EXPECT_EQ(format(-not_a_number, 6, 0), "   nan");
    EXPECT_EQ(format(-not_a_number, -8, 2), "nan  ");
    EXPECT_EQ(format(-not_a_number, 1, -1), "nan");
    EXPECT_EQ(format(infinity, INT_MAX, 0), asterisks);
}

TEST(NumtextFormat, AgreesWithPlatformConversionOnRandomValues)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-10, 40);
    std::uniform_int_distribution<std::int32_t> widths(-60, 260);
    std::uniform_int_distribution<std::int32_t> decimals(-3, 40);
    for (int i = 0; i < 100000; ++i) {
        double x = unit(rng) * std::pow(10.0, exponent(rng));
        if (i % 7 == 0)
            x = x * 1e210;
        if (i % 2 != 0)
            x = -x;
        const std::int32_t w = widths(rng);
        const std::int32_t d = decimals(rng);
        const std::int64_t width = std::int64_t{w} + d + (d != 0 ? 1 : 0);
        std::string expected = fixed(x, d < 0 ? 6 : d);
        const auto field = static_cast<std::size_t>(width < 0 ? -width : width);
        if (expected.size() < field) {
            const std::size_t pad = field - expected.size();
            if (width < 0)
                expected.append(pad, ' ');
            else
                expected.insert(expected[0] == '-' ? 1 : 0, pad, '0');
        }
        if (expected.size() > 255)
            expected = asterisks;
        ASSERT_EQ(format(x, w, d), expected) << std::hexfloat << x << ", " << w << ", " << d;
    }
}

TEST(NumtextStrToNum, LongestNumberPrefix)
{
    const std::pair<const char*, double> cases[] = {
        {"12.5", 12.5},
        {"  -3e2xyz", -300.0},
        {"abc", 0.0},
        {"12,5", 12.0},
        {"", 0.0},
        {"\t+.5", 0.5},
        {"1e999", infinity},
        {"-1e999", -infinity},
        {"1e-999", 0.0},
        {"0x1p4", 16.0},
        {"0x1A", 26.0},   // hexadecimal texts are numbers
        {"-0X10", -16.0},
        {"123456789012345678", 123456789012345678.0},
        // Words the C library reads as NaN or infinity hold no number.
        {"nan", 0.0},
        {"Nancy", 0.0},
        {"-NaN(123)", 0.0},
        {"inf", 0.0},
        {"information", 0.0},
        {"  -Infinity", 0.0},
        {"INF1", 0.0},
        // A real overflow keeps its infinity, also in hexadecimal.
        {"1e309", infinity},
        {"0x1p1024", infinity},
        {"-0x1p99999", -infinity},
        {"1.7976931348623157e308", largest},
    };
    for (const auto& [text, expected] : cases) {
        char buffer[32];
        std::strcpy(buffer, text);
        EXPECT_EQ(ZB_str_to_num(buffer), expected) << '"' << text << '"';
    }
    EXPECT_TRUE(std::signbit(ZB_str_to_num("-0")));
    EXPECT_FALSE(std::signbit(ZB_str_to_num("-nan")));
    // A sign with no number after it holds no number: +0.0, not -0.0.
    for (const char* text : {"-", "-.", "-FA", " -e5", "+."}) {
        const double v = ZB_str_to_num(text);
        EXPECT_EQ(v, 0.0) << '"' << text << '"';
        EXPECT_FALSE(std::signbit(v)) << '"' << text << '"';
    }
}

// The C library's reading of a text, as STR_TO_NUM answered it before its
// direct path for short decimals: the path must give the same bits.
double strtod_reading(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    const bool out_of_range = errno == ERANGE;
    if (end == text || std::isnan(v) || (std::isinf(v) && !out_of_range)) return 0.0;
    return v;
}

TEST(NumtextStrToNum, ShortDecimalsAsTheCLibraryReadsThem)
{
    // Texts at the direct path's edges: 15 and 16 significant digits, 22
    // and 23 decimals, leading and trailing zeros, signs, points without
    // digits, what stops a number, hexadecimal, exponents.
    const char* edges[] = {
        "0", "-0", "+0", "00", "0.0", "-0.000", ".5", "-.5", "5.", "-5.", ".", "-", "+", "-.",
        "999999999999999", "9999999999999999", "-999999999999999.", "0.999999999999999",
        "0.9999999999999999", "000000000000000000001", "1000000000000000", "100000000000000",
        "0.0000000000000000000001", "0.00000000000000000000001", "1.0000000000000000000000",
        "123456.789012345", "123456.7890123456", "1.7976931348623157", "4.9406564584124654",
        "  \t\n\v\f\r-12.5xyz", "12,5", "12.5.6", "1e5", "1E5", "1.5e", "7.e3", "0x1A", "0X1p3",
        "00x1", "10x", "1.5x", "inf", "nan", " +.e1", "3.14159265358979", "0.1", "0.2", "0.3",
        "2.675", "1.005", "8.589973e9", "-9007199254740993", "12\xD0\xB6", "\xC2\xA0" "1",
    };
    for (const char* text : edges) {
        const double want = strtod_reading(text);
        const double got = zb::number_of_text(text);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << '"' << text << '"';
    }
    // Random texts of the same grammar: blanks, a sign, up to 20 digits
    // with zeros often, a point, up to 25 decimals, now and then an
    // exponent or another stop.
    std::mt19937_64 random(20270103);
    const auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    for (int round = 0; round < 200000; ++round) {
        std::string t(pick(3), ' ');
        if (pick(3) == 0) t += "+-"[pick(2)];
        for (unsigned k = pick(21); k > 0; --k) t += pick(3) == 0 ? '0' : static_cast<char>('0' + pick(10));
        if (pick(2) == 0) {
            t += '.';
            for (unsigned k = pick(26); k > 0; --k) t += pick(3) == 0 ? '0' : static_cast<char>('0' + pick(10));
        }
        switch (pick(8)) {
        case 0: t += "e" + std::to_string(static_cast<int>(pick(40)) - 20); break;
        case 1: t += "x"; break;
        case 2: t += ",5"; break;
        default: break;
        }
        const double want = strtod_reading(t.c_str());
        const double got = zb::number_of_text(t.c_str());
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << '"' << t << '"';
    }
}

TEST(NumtextStrToNum, LeavesTheCallersErrnoAlone)
{
    for (const char* text : {"1e999", "nan", "12"}) {
        errno = EDOM;
        ZB_str_to_num(text);
        EXPECT_EQ(errno, EDOM) << text;
    }
}

// ---- Against the snprintf reference ----------------------------------------
// NUM_TO_STR and FORMAT: the writers against zbref::num_to_str and
// zbref::format to the byte, over the random inputs of numbers_differential.h.

using namespace differential;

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

TEST(NumtextDifferential, NumToStrOnOrdinaryValues)
{
    run_cases(half_count(), 201, [](Rng& rng, long long) { return num_to_str_agrees(ordinary_value(rng)); });
}

TEST(NumtextDifferential, NumToStrAtTheHardPlaces)
{
    run_cases(half_count(), 202, [](Rng& rng, long long) { return num_to_str_agrees(hard_value(rng, 6)); });
}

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

TEST(NumtextDifferential, FormatOnOrdinaryValues)
{
    run_cases(half_count(), 301, [](Rng& rng, long long) {
        return format_agrees(ordinary_value(rng), pick(rng, -12, 12), pick(rng, -1, 6));
    });
}

TEST(NumtextDifferential, FormatAtTheHardPlaces)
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

}  // namespace
