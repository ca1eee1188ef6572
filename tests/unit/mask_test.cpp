// FORMATFLOAT through its entry point: the mask language, the formatting
// steps, and masks and values chosen to push the text against the 256-byte
// result (AddressSanitizer watches the block in the sanitizer build).
#include "zbudf.h"
#include "zbudf_internal.h"

#include <gtest/gtest.h>

#include "free_it.h"
#include "numbers_differential.h"
#include "reference_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double largest = std::numeric_limits<double>::max();
const std::string asterisks = "**********";

std::string formatfloat(const std::string& mask, double value)
{
    return take_result(ZB_formatfloat(mask.c_str(), &value));
}

// The exact digits of a whole double.
std::string exact_digits(double whole)
{
    char digits[400];
    const auto end = std::to_chars(digits, digits + sizeof digits, whole, std::chars_format::fixed, 0).ptr;
    return std::string(digits, end);
}

// The same, grouped by blanks from the right.
std::string grouped_digits(double whole)
{
    std::string text = exact_digits(whole);
    for (auto i = static_cast<std::ptrdiff_t>(text.size()) - 3; i > 0; i -= 3)
        text.insert(static_cast<std::size_t>(i), 1, ' ');
    return text;
}

struct MaskCase {
    const char* mask;
    double value;
    const char* expected;
};

void expect_formats(const MaskCase& c)
{
    EXPECT_EQ(formatfloat(c.mask, c.value), c.expected)
        << "mask \"" << c.mask << "\", value " << c.value;
}

TEST(MaskFormatFloat, TableOfMasks)
{
    const MaskCase cases[] = {
        {"0.00", 1234.5, "1234.50"},
        {"0,00", 1234567.891, "1 234 567.89"},
        {"0,", 1234567, "1 234 567"},
        {"0.##~,_", 1234.5, "1234,5"},
        {"0.##~,_", 1234.0, "1234"},
        {"0,00~,x", 1234567.5, "1234567,50"},
        {"0,00~,.", 1234567.891, "1.234.567,89"},
        {"0,00~,_", 1234567.891, "1 234 567,89"},
        {"0.#~,_", 3.25, "3,3"},
        {"0.0#", 1.0, "1.0"},
        {"0,.##", 1234.0, "1 234"},
        {"0.0~__'none'", 0.04, "none"},
        {"0.0~__'none'", 0.25, "0.3"},
        {"0~__z", 0.3, "z"},
        {"0~__z", 0.5, "1"},
        {"000", 7, "007"},
        {"", 2.5, "3"},
        {"0.000", 0.0005, "0.001"},
        {"0.#", -1234567.25, "-1234567.3"},
        {"0.##", -0.001, "-0"},
        {"~__'-'", -0.4, "-"},
        {"#,##0.00", 1234.5, "1 234.500"},
    };
    for (const auto& c : cases)
        expect_formats(c);
}

// In a UTF-8 mask the separators and a one-character zero text are UTF-8
// characters; masks of ASCII give what they give in bytes.
TEST(MaskFormatFloat, Utf8SeparatorsAndZeroTextAreCharacters)
{
    const auto utf8 = [](const std::string& mask, double x) {
        char out[zb::result_size];
        const std::size_t n = zb::write_formatfloat(mask.c_str(), x, out, zb::Encoding::utf8);
        EXPECT_EQ(n, std::strlen(out));
        return std::string(out, n);
    };
    const std::string euro = "\xE2\x82\xAC", smile = "\xF0\x9F\x98\x80";
    struct Case { std::string mask; double value; std::string expected; };
    const Case cases[] = {
        {"0,00~" + euro + " ", 1234567.891, "1 234 567" + euro + "89"},
        {"0,00~," + euro, 1234567.891, "1" + euro + "234" + euro + "567,89"},
        {"0,~_" + smile, -1234567, "-1" + smile + "234" + smile + "567"},
        {"0.0~__" + euro, 0.0, euro},
        {"0.0~__" + euro + "x", 0.0, euro},  // one character only
        {"0.0~__'\xD0\xBD\xD0\xBE\xD0\xBB\xD1\x8C'", 0.01, "\xD0\xBD\xD0\xBE\xD0\xBB\xD1\x8C"},
        {"0.00~" + euro + "_", 2.5, "2" + euro + "50"},
        {"0~" + euro, 5, "5"},  // no decimal shown: no separator
        // A mask byte that begins no character is a character of its own.
        {"0.0~\xE2\x82", 1.5, "1\xE2" "5"},
        // Wider separators reach the 255 bytes of the result sooner.
        {std::string(180, '0') + ",~_" + smile, 1.0, "**********"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(c.mask, c.value), c.expected) << c.mask << " " << c.value;
    EXPECT_EQ(formatfloat(std::string(180, '0') + ",~_,", 1.0).size(), 180u + 59u) << "fits in bytes";

    for (const char* mask : {"0.00", "0,00~,.", "0.##~,_", "0.0~__'none'", "0~__z", "#,##0.00", ""}) {
        for (double x : {0.0, 1234.5, -1234567.891, 0.04, 1e20}) {
            char out[zb::result_size];
            zb::write_formatfloat(mask, x, out);
            EXPECT_EQ(utf8(mask, x), out) << mask << " " << x;
        }
    }
}

TEST(MaskFormatFloat, MaskReader)
{
    const MaskCase cases[] = {
        {"0000.00", 3.14159, "0003.14"},
        {"#0#0", 5, "05"},              // '#' in the integer part does nothing
        {"0.0.0", 1.25, "1.25"},        // a second '.' is ignored
        {"0.0,0", 1234.5, "1 234.50"},  // ',' in the fraction: grouping only
        {"0.##", 2.0, "2"},
        {"0.0##", 2.5, "2.5"},
        {"0.##0", 2.0, "2.0"},          // mandatory decimals counted, wherever the '0' stands
        {"0~,", 5, "5"},                // decimal separator with no decimal shown
        {"0.00~", 1.5, "1.50"},         // the tail may end anywhere
        {"0.00~;", 1.5, "1;50"},
        {"0,~_", 1234, "1 234"},
        {"0,~_;", 1234567, "1;234;567"},
        {"0,~;_", 1234567, "1 234 567"},  // ';' only replaces a shown point
        {"0~___", 0, "0"},              // '_': no zero text
        {"0~__''", 0, "0"},             // an empty quoted zero text
        {"0~__'zero", 0, "zero"},       // unterminated: the rest of the mask
        {"0~__'a''", 0, "a"},           // a quote ends the quoted zero text
        {"0~__zzz", 0, "z"},            // unquoted: one byte only
        {"0.#########~__z", 5e-8, "z"}, // |rounded| < 1e-7
        {"0.#########~__z", 2e-7, "0.0000002"},
        {"0.#########~__z", -5e-8, "z"},
        {"0~__z", -0.0, "z"},
    };
    for (const auto& c : cases)
        expect_formats(c);
}

TEST(MaskFormatFloat, GroupingPassesOverTheMinusSign)
{
    const MaskCase cases[] = {
        {"0,", -123456, "-123 456"},
        {"0,", -123, "-123"},
        {"0,", -1234, "-1 234"},
        {"0,", 123456, "123 456"},
        {"0,00", -1234567.891, "-1 234 567.89"},
        {"0,00~,.", -999999.5, "-999.999,50"},
        {"00000000,", -1234, "-0 001 234"},  // padding zeros are grouped too
        {"0,", 12, "12"},
    };
    for (const auto& c : cases)
        expect_formats(c);
}

TEST(MaskFormatFloat, ManyDecimalsShowTheValueWithoutNoise)
{
    const std::string zeros38(38, '0');
    EXPECT_EQ(formatfloat("0." + zeros38, 0.5), "0.5" + std::string(37, '0'));
    EXPECT_EQ(formatfloat("0." + zeros38, 1234567), "1234567." + zeros38);
    EXPECT_EQ(formatfloat("0.0000000000", 1.00000000005), "1.0000000001");
    EXPECT_EQ(formatfloat("0.############", 0.1), "0.1");
    EXPECT_EQ(formatfloat("0.############", 2.0 / 3.0), "0.666666666667");
}

TEST(MaskFormatFloat, TextsBeyond255BytesGiveAsterisks)
{
    // 192 digits and 63 separators are exactly 255 bytes.
    EXPECT_EQ(formatfloat("0,", 2e191), grouped_digits(2e191));
    EXPECT_EQ(formatfloat("0,", 2e191).size(), 255u);
    EXPECT_EQ(formatfloat("0,", 2e192), asterisks);
    EXPECT_EQ(formatfloat("0,", -2e191), asterisks);  // the sign makes 256
    EXPECT_EQ(formatfloat("0,", -2e190), "-" + grouped_digits(2e190));
    EXPECT_EQ(formatfloat("0", 1e300), asterisks);
    EXPECT_EQ(formatfloat("0.00", -largest), asterisks);
    EXPECT_EQ(formatfloat("0", 2e254), exact_digits(2e254));  // 255 digits
    EXPECT_EQ(formatfloat("0", 2e255), asterisks);
    // What counts is the text after its optional zeros are dropped: 259
    // bytes of padded text, 8 bytes of result.
    const std::string optional250 = "0." + std::string(250, '#');
    EXPECT_EQ(formatfloat(optional250, 12345678.0), "12345678");
    EXPECT_EQ(formatfloat(optional250, -12345678.25), "-12345678.25");
    EXPECT_EQ(formatfloat("0." + std::string(250, '0'), 12345678.0), asterisks);
}

TEST(MaskFormatFloat, NotANumberAndInfinitiesKeepTheConversionsText)
{
    const MaskCase cases[] = {
        {"0.00", infinity, " inf"},  // blank-padded to width 4
        {"0,", -infinity, "-inf"},
        {"0.##", not_a_number, " nan"},
        {"0.##", -not_a_number, " nan"},  // every NaN is "nan"
        {"0.0000", -not_a_number, "   nan"},
        {"0~__z", not_a_number, "nan"},  // not below 1e-7
        {"0~__z", infinity, "inf"},
    };
    for (const auto& c : cases)
        expect_formats(c);
}

TEST(MaskFormatFloat, EveryMaskByteInEveryPlace)
{
    for (int b = 1; b <= 0xFF; ++b) {
        const char c = static_cast<char>(b);
        const std::string byte(1, c);
        // As the decimal separator, the group separator and the zero text.
        const std::string point = c == '_' ? "." : byte;
        EXPECT_EQ(formatfloat("0.00~" + byte + "_", 1234.5), "1234" + point + "50") << b;
        std::string group = c == '_' ? " " : byte;
        const std::string expected_grouped =
            c == 'x' ? "1234567.50" : "1" + group + "234" + group + "567.50";
        EXPECT_EQ(formatfloat("0,00~_" + byte, 1234567.5), expected_grouped) << b;
        const std::string zero = c == '_' || c == '\'' ? "0" : byte;
        EXPECT_EQ(formatfloat("0~__" + byte, 0.0), zero) << b;
        EXPECT_EQ(formatfloat("0~__'" + byte + "'", 0.0), c == '\'' ? "0" : byte) << b;

        // Anywhere else: any answer, inside the result.
        for (const std::string& mask : {byte, "0" + byte + "0", "0.0" + byte + "#",
                                        "#,##0.00~" + byte + byte, byte + byte + byte + "~" + byte})
            for (double v : {0.0, -1234567.891, 1e300, -infinity, not_a_number, 0.5})
                formatfloat(mask, v);
    }
}

TEST(MaskFormatFloat, MasksOf60Bytes)
{
    const std::string zeros(60, '0');
    EXPECT_EQ(formatfloat(zeros, 7), std::string(59, '0') + "7");
    EXPECT_EQ(formatfloat("0." + std::string(58, '#'), 0.25), "0.25");
    EXPECT_EQ(formatfloat("0." + std::string(58, '0'), -0.5), "-0.5" + std::string(57, '0'));
    EXPECT_EQ(formatfloat("0," + std::string(58, '#'), -1234567.5), "-1 234 567.5");
    const std::string quoted = "~__'" + std::string(55, 'q') + "'";
    EXPECT_EQ(formatfloat(quoted, 0.0), std::string(55, 'q'));

    const std::string masks[] = {
        zeros,
        "0." + std::string(58, '#'),
        "0," + std::string(58, '0'),
        std::string(30, '0') + "," + std::string(29, '#'),
        std::string(60, ','),
        std::string(60, '~'),
        "0,0~,." + std::string(54, '\''),
        std::string(4000, '#') + "." + std::string(4000, '0'),
    };
    const double values[] = {0.0,       -0.0,     1234567.891,     -1234567.891, 1e300,
                             -1e300,    largest,  -largest,        1e-300,       4.9e-324,
                             infinity,  -infinity, not_a_number,   -not_a_number, 0.5};
    for (const auto& mask : masks)
        for (double v : values) {
            const std::string text = formatfloat(mask, v);
            EXPECT_FALSE(text.empty()) << mask << " " << v;
        }
}

TEST(MaskFormatFloat, ZeroTextKeptWholeUpTo255Bytes)
{
    // A CSTRING(60) mask holds up to 240 bytes in a UTF8 database.
    std::string euros;
    for (int i = 0; i < 50; ++i)
        euros += "\xE2\x82\xAC";
    std::string cyrillic;
    for (int i = 0; i < 60; ++i)
        cyrillic += "\xD0\xB6";
    const std::pair<std::string, std::string> cases[] = {
        {"0~__'" + euros + "'", euros},
        {"0~__'" + cyrillic + "'", cyrillic},
        {"~__'" + std::string(100, 'q') + "'", std::string(100, 'q')},
        {"~__'" + std::string(255, 'q') + "'", std::string(255, 'q')},
        {"~__'" + std::string(255, 'q'), std::string(255, 'q')},  // unterminated
        {"~__'" + std::string(256, 'q') + "'", asterisks},
        {"~__'" + std::string(100000, 'q') + "'", asterisks},
    };
    for (const auto& [mask, expected] : cases) {
        EXPECT_EQ(formatfloat(mask, 0.0), expected) << mask.size() << "-byte mask";
        EXPECT_EQ(formatfloat(mask, -4e-8), expected) << mask.size() << "-byte mask";
        EXPECT_EQ(formatfloat(mask, 1.0), "1") << mask.size() << "-byte mask";
    }
}

// ---- Against the snprintf reference ----------------------------------------
// FORMATFLOAT: the writer against zbref::formatfloat to the byte, on every
// mask of a table and on random masks, over the random inputs of
// numbers_differential.h.

using namespace differential;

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

TEST(MaskDifferential, FormatFloatOnTheMaskTable)
{
    run_cases(half_count(), 401, [](Rng& rng, long long i) {
        const std::string mask = table_masks[static_cast<std::size_t>(i) % (sizeof table_masks / sizeof table_masks[0])];
        return formatfloat_agrees(mask, pick(rng, 0, 1) != 0 ? ordinary_value(rng) : hard_value(rng, 4));
    });
}

TEST(MaskDifferential, FormatFloatOnRandomMasks)
{
    run_cases(half_count(), 402, [](Rng& rng, long long) {
        const std::string mask = random_mask(rng);
        return formatfloat_agrees(mask, pick(rng, 0, 1) != 0 ? ordinary_value(rng) : hard_value(rng, pick(rng, 0, 12)));
    });
}

}  // namespace
