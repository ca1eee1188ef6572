// String functions, called through their entry points on writable buffers
// as the server calls them, and through the internal routines on UTF-8.
// Every text goes into a heap block of exactly its length plus the NUL, so
// that AddressSanitizer reports a one-byte overrun.
#include "zbudf.h"
#include "zbudf_internal.h"
#include "../support/utf8_encode.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A text in a heap block of exactly size() + 1 bytes.
struct Buffer {
    explicit Buffer(const std::string& s) : n(s.size()), bytes(new char[s.size() + 1])
    {
        std::memcpy(bytes.get(), s.c_str(), s.size() + 1);
    }
    char* get() const { return bytes.get(); }
    char* end() const { return bytes.get() + n; }
    std::size_t n;
    std::unique_ptr<char[]> bytes;
};

// The result must start inside the block (its NUL included) and be a text
// ending within it.
::testing::AssertionResult inside(const Buffer& b, const char* result)
{
    if (result < b.get() || result > b.end())
        return ::testing::AssertionFailure() << "result outside the argument";
    if (std::strlen(result) > static_cast<std::size_t>(b.end() - result))
        return ::testing::AssertionFailure() << "result runs past the argument's NUL";
    return ::testing::AssertionSuccess();
}

std::string substr(const std::string& text, int32_t start, int32_t length)
{
    Buffer b(text);
    const char* r = ZB_substr(b.get(), &start, &length);
    EXPECT_TRUE(inside(b, r)) << '"' << text << "\" " << start << " " << length;
    return r;
}

TEST(TextLength, CountsBytesButASingleBlankIsEmpty)
{
    struct Case { const char* text; int32_t expected; };
    const Case cases[] = {
        {" ", 0}, {"  ", 2}, {"", 0}, {"abc", 3}, {" a", 2}, {"a ", 2}, {"\t", 1},
        {"\xE0\xFF", 2},
    };
    for (const Case& c : cases) {
        Buffer b(c.text);
        EXPECT_EQ(ZB_length(b.get()), c.expected) << '"' << c.text << '"';
    }
}

TEST(TextTrim, RemovesBlanksOnlyAtTheChosenEnds)
{
    struct Case { const char* text; const char* ltrim; const char* rtrim; const char* trim; };
    const Case cases[] = {
        {"  ab c  ", "ab c  ", "  ab c", "ab c"},
        {"   ", "", "", ""},
        {" ", "", "", ""},
        {"", "", "", ""},
        {"abc", "abc", "abc", "abc"},
        {"\tab\t", "\tab\t", "\tab\t", "\tab\t"},  // a tab is no blank
        {" \t ", "\t ", " \t", "\t"},
        {"a  b", "a  b", "a  b", "a  b"},
    };
    for (const Case& c : cases) {
        Buffer l(c.text), r(c.text), t(c.text);
        const char* lr = ZB_ltrim(l.get());
        const char* rr = ZB_rtrim(r.get());
        const char* tr = ZB_trim(t.get());
        EXPECT_TRUE(inside(l, lr));
        EXPECT_TRUE(inside(t, tr));
        EXPECT_EQ(rr, r.get()) << "RTRIM returns its argument";
        EXPECT_EQ(std::string(lr), c.ltrim) << '"' << c.text << '"';
        EXPECT_EQ(std::string(rr), c.rtrim) << '"' << c.text << '"';
        EXPECT_EQ(std::string(tr), c.trim) << '"' << c.text << '"';
        EXPECT_EQ(std::string(l.get()), c.text) << "LTRIM leaves its argument alone";
    }
}

TEST(TextSubstr, TakesLengthBytesFromStart)
{
    struct Case { const char* text; int32_t start, length; const char* expected; };
    const Case cases[] = {
        {"abcdef", 2, 3, "bcd"},
        {"abcdef", 1, 6, "abcdef"},
        {"abcdef", 1, 1, "a"},
        {"abcdef", 6, 1, "f"},
        {"abcdef", 4, 10, "def"},
        {"abcdef", 7, 2, ""},
        {"abcdef", 3, 0, ""},
        {"", 1, 5, ""},
        {"a", 1, 1, "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(substr(c.text, c.start, c.length), c.expected) << c.start << " " << c.length;
}

TEST(TextSubstr, ReturnsTheAddressOfByteStart)
{
    Buffer b("abcdef");
    int32_t start = 3, length = 2;
    EXPECT_EQ(ZB_substr(b.get(), &start, &length), b.get() + 2);
    EXPECT_EQ(std::memcmp(b.get(), "abcd\0f", 7), 0) << "byte start + length becomes the NUL";
}

// Outside the range where the start lies in the text and the length is not
// negative, the result is what a SQL substring gives: positions before 1
// count toward the length, everything else yields the empty text.
TEST(TextSubstr, StartsBeforeTheTextAndNegativeLengths)
{
    struct Case { const char* text; int32_t start, length; const char* expected; };
    const Case cases[] = {
        {"abcdef", 0, 3, "ab"},
        {"abcdef", -1, 3, "a"},
        {"abcdef", -2, 3, ""},
        {"abcdef", 0, 1, ""},
        {"abcdef", -5, 100, "abcdef"},
        {"abcdef", 8, 1, ""},
        {"abcdef", 100, 0, ""},
        {"abcdef", 2, -1, ""},
        {"abcdef", 6, -3, ""},
        {"abcdef", 0, -1, ""},
        {"", 0, 2, ""},
        {"", -1, -1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(substr(c.text, c.start, c.length), c.expected) << c.start << " " << c.length;
}

TEST(TextSubstr, EmptyResultsPointAtTheArgumentsOwnNul)
{
    struct Case { int32_t start, length; };
    for (Case c : {Case{7, 2}, {8, 1}, {INT_MAX, INT_MAX}, {2, -1}, {-5, 3}, {INT_MIN, INT_MAX}}) {
        Buffer b("abcdef");
        EXPECT_EQ(ZB_substr(b.get(), &c.start, &c.length), b.end()) << c.start << " " << c.length;
        EXPECT_STREQ(b.get(), "abcdef") << "nothing is written for an empty range";
    }
}

TEST(TextInstr, PositionOfTheFirstOccurrence)
{
    struct Case { const char* text; const char* pattern; int32_t expected; };
    const Case cases[] = {
        {"abcdef", "cd", 3}, {"abcdef", "x", 0}, {"abc", "", 1}, {"aaa", "aa", 1},
        {"abcdef", "abcdef", 1}, {"abcdef", "f", 6}, {"abc", "abcd", 0}, {"", "", 1},
        {"", "a", 0}, {"abab", "bab", 2}, {"a b", " ", 2}, {"ABC", "b", 0},
    };
    for (const Case& c : cases) {
        Buffer t(c.text), p(c.pattern);
        EXPECT_EQ(ZB_instr(t.get(), p.get()), c.expected) << '"' << c.text << "\" \"" << c.pattern << '"';
    }
}

TEST(TextExternalRef, ZeroOnlyForTwoLeadingZeroDigits)
{
    struct Case { const char* text; int32_t expected; };
    const Case cases[] = {
        {"00123", 0}, {"00", 0}, {"000", 0}, {"0123", 1}, {"0", 1}, {"", 1},
        {" 00", 1}, {"10", 1}, {"0 0", 1}, {"O0", 1},
    };
    for (const Case& c : cases) {
        Buffer b(c.text);
        EXPECT_EQ(ZB_externalref(b.get()), c.expected) << '"' << c.text << '"';
    }
}

// Windows-1251 capitals, written out by range.
unsigned char expected_upper(unsigned b)
{
    if (b >= 0x61 && b <= 0x7A) return static_cast<unsigned char>(b - 0x20);  // a..z
    if (b >= 0xE0 && b <= 0xFF) return static_cast<unsigned char>(b - 0x20);  // а..я
    switch (b) {
    case 0xB8: return 0xA8;  // ё
    case 0xBA: return 0xAA;  // є
    case 0xBF: return 0xAF;  // ї
    case 0xB3: return 0xB2;  // і
    case 0xB4: return 0xA5;  // ґ
    default: return static_cast<unsigned char>(b);
    }
}

TEST(TextSUpper, MapsEveryByteByTheTable)
{
    std::string all;
    for (unsigned b = 1; b <= 0xFF; ++b) all += static_cast<char>(b);
    Buffer text(all);
    EXPECT_EQ(ZB_s_upper(text.get()), text.get());
    for (unsigned b = 1; b <= 0xFF; ++b)
        EXPECT_EQ(static_cast<unsigned char>(text.get()[b - 1]), expected_upper(b)) << std::hex << b;
    EXPECT_EQ(text.get()[0xFF], '\0');

    // The NUL ends the text: nothing after it is changed.
    char stopped[] = "a\0b";
    EXPECT_EQ(ZB_s_upper(stopped), stopped);
    EXPECT_EQ(std::memcmp(stopped, "A\0b", 4), 0);
}

TEST(TextSUpper, NamedBytes)
{
    struct Case { unsigned char in, out; };
    const Case cases[] = {
        {0x61, 0x41}, {0x7A, 0x5A}, {0xE0, 0xC0}, {0xFF, 0xDF}, {0xB8, 0xA8}, {0xBA, 0xAA},
        {0xBF, 0xAF}, {0xB3, 0xB2}, {0xB4, 0xA5},
        {0x41, 0x41}, {0x30, 0x30}, {0x7B, 0x7B}, {0xC0, 0xC0}, {0xA2, 0xA2}, {0xBE, 0xBE},
        {0x60, 0x60}, {0xDF, 0xDF}, {0xB2, 0xB2}, {0xA5, 0xA5}, {0xBC, 0xBC},
    };
    for (const Case& c : cases) {
        Buffer b(std::string(1, static_cast<char>(c.in)));
        ZB_s_upper(b.get());
        EXPECT_EQ(static_cast<unsigned char>(b.get()[0]), c.out) << std::hex << unsigned{c.in};
    }
}

// Texts at the declared sizes (CSTRING(180), CSTRING(250)), blanks only, and
// start and length at the limits of a 32-bit integer.
TEST(TextHostile, SubstrAtTheLimits)
{
    struct Case { int32_t start, length; std::size_t offset, count; };
    for (std::size_t n : {std::size_t{180}, std::size_t{250}}) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
        const Case cases[] = {
            {1, INT_MAX, 0, n},
            {10, INT_MAX, 9, n - 9},  // start + length overflows 32 bits
            {INT_MAX, INT_MAX, 0, 0},
            {INT_MAX, 1, 0, 0},
            {INT_MAX, 0, 0, 0},
            {INT_MIN, INT_MAX, 0, 0},  // ends at position -1
            {INT_MIN + 50, INT_MAX, 0, 48},
            {INT_MIN, INT_MIN, 0, 0},
            {INT_MIN, 0, 0, 0},
            {1, INT_MIN, 0, 0},
            {INT_MAX, INT_MIN, 0, 0},
            {static_cast<int32_t>(n), INT_MAX, n - 1, 1},
            {static_cast<int32_t>(n), 1, n - 1, 1},
            {static_cast<int32_t>(n + 1), INT_MAX, 0, 0},
            {static_cast<int32_t>(n + 2), 1, 0, 0},
            {1, static_cast<int32_t>(n - 1), 0, n - 1},
            {1, static_cast<int32_t>(n), 0, n},
            {1, static_cast<int32_t>(n + 1), 0, n},
            {0, static_cast<int32_t>(n + 1), 0, n},
            {-1, 2, 0, 0},
        };
        for (const Case& c : cases)
            EXPECT_EQ(substr(text, c.start, c.length), text.substr(c.offset, c.count))
                << n << ": " << c.start << " " << c.length;
    }
}

TEST(TextHostile, BlanksOnlyAndFullTexts)
{
    for (std::size_t n : {std::size_t{1}, std::size_t{180}, std::size_t{250}}) {
        const std::string blanks(n, ' ');
        Buffer l(blanks), r(blanks), t(blanks), len(blanks), up(blanks);
        EXPECT_EQ(ZB_ltrim(l.get()), l.end()) << n;
        EXPECT_EQ(ZB_rtrim(r.get()), r.get()) << n;
        EXPECT_EQ(r.get()[0], '\0') << n;
        const char* trimmed = ZB_trim(t.get());
        EXPECT_TRUE(inside(t, trimmed)) << n;
        EXPECT_STREQ(trimmed, "") << n;
        EXPECT_EQ(ZB_length(len.get()), n == 1 ? 0 : static_cast<int32_t>(n));
        EXPECT_EQ(std::string(ZB_s_upper(up.get())), blanks);

        Buffer edge(std::string(n - 1, ' ') + "x"), rear("x" + std::string(n - 1, ' '));
        EXPECT_STREQ(ZB_trim(edge.get()), "x") << n;
        EXPECT_STREQ(ZB_trim(rear.get()), "x") << n;
    }

    const std::string ya(250, '\xFF');
    Buffer up(ya);
    EXPECT_EQ(std::string(ZB_s_upper(up.get())), std::string(250, '\xDF'));

    const std::string text(180, 'a');
    Buffer t(text), same(text), longer(text + "a"), tail(std::string(179, 'a') + "b"), b("b");
    EXPECT_EQ(ZB_instr(t.get(), same.get()), 1);
    EXPECT_EQ(ZB_instr(t.get(), longer.get()), 0);
    EXPECT_EQ(ZB_instr(tail.get(), b.get()), 180);

    Buffer zero("0"), empty("");
    EXPECT_EQ(ZB_externalref(zero.get()), 1);
    EXPECT_EQ(ZB_externalref(empty.get()), 1);
}


// ---- The same routines on UTF-8 text --------------------------------------
// The external routines call these for text declared in UTF8: lengths and
// positions count characters, S_UPPER knows the same letters as Unicode
// characters, and no result splits a character.

using zb::Encoding;

// Every character of the test texts, and bytes that begin none.
constexpr char cyrillic[] = "\xD1\x91\xD0\xB6\xD0\xB8\xD0\xBA";  // ёжик
constexpr char emoji[] = "\xF0\x9F\x98\x80";                      // U+1F600

std::string utf8_substr(const std::string& text, int32_t start, int32_t length)
{
    Buffer b(text);
    const char* r = zb::substring(b.get(), start, length, Encoding::utf8);
    EXPECT_TRUE(inside(b, r)) << '"' << text << "\" " << start << " " << length;
    return r;
}

TEST(TextUtf8Characters, SizeOfEachSequence)
{
    struct Case { const char* bytes; std::size_t size; };
    const Case cases[] = {
        {"a", 1}, {"\x7F", 1}, {"\xC3\xA9", 2}, {"\xD0\xB6", 2}, {"\xDF\xBF", 2},
        {"\xE6\x97\xA5", 3}, {"\xE0\xA0\x80", 3}, {"\xED\x9F\xBF", 3}, {"\xEF\xBF\xBF", 3},
        {"\xF0\x9F\x98\x80", 4}, {"\xF0\x90\x80\x80", 4}, {"\xF4\x8F\xBF\xBF", 4},
        // No character begins here: each of these bytes is one of its own.
        {"\x80", 1}, {"\xBF", 1},                          // continuation bytes
        {"\xC0\x80", 1}, {"\xC1\xBF", 1},                  // overlong two-byte forms
        {"\xE0\x80\x80", 1}, {"\xE0\x9F\xBF", 1},          // overlong three-byte forms
        {"\xED\xA0\x80", 1}, {"\xED\xBF\xBF", 1},          // surrogates
        {"\xF0\x80\x80\x80", 1}, {"\xF0\x8F\xBF\xBF", 1},  // overlong four-byte forms
        {"\xF4\x90\x80\x80", 1}, {"\xF5\x80\x80\x80", 1},  // above U+10FFFF
        {"\xFF", 1}, {"\xFE", 1},
        // Cut short by the NUL or by a byte that does not continue it.
        {"\xC3", 1}, {"\xE6\x97", 1}, {"\xF0\x9F\x98", 1}, {"\xC3" "a", 1}, {"\xE6\x97" "a", 1},
        {"\xF0\x9F\x98" "a", 1}, {"\xE6\xC3\xA9", 1},
    };
    for (const Case& c : cases) {
        Buffer b(c.bytes);  // exactly its bytes and the NUL: ASan sees a read past it
        EXPECT_EQ(zb::character_size(b.get(), Encoding::utf8), c.size) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(zb::character_size(b.get(), Encoding::bytes), 1u);
    }
}

// The direct paths of utf8_character_size against the general rule, on
// every lead and second byte, then every third byte where that can matter,
// well-formed or not, and on the walks built on it.
TEST(TextUtf8Characters, DirectPathsAgreeWithTheGeneralRule)
{
    for (unsigned lead = 1; lead < 256; ++lead) {
        for (unsigned second = 0; second < 256; ++second) {
            const bool longer = lead >= 0xE0 && lead <= 0xF4;
            for (unsigned third = 0; third < (longer ? 256u : 1u); ++third) {
                for (unsigned fourth : {0x00u, 0x41u, 0x80u, 0xBFu, 0xC0u}) {
                    const char bytes[] = {static_cast<char>(lead), static_cast<char>(second),
                                          static_cast<char>(third), static_cast<char>(fourth), '\0'};
                    ASSERT_EQ(zb::utf8_character_size(bytes), zb::character_size(bytes, Encoding::utf8))
                        << std::hex << lead << " " << second << " " << third << " " << fourth;
                }
            }
        }
    }
    // The count and the skip over texts of well-formed and malformed
    // characters, against a walk by the general rule.
    const std::string parts[] = {"a", " ", "\xD0\xB6", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80",
                                 "\x80", "\xC0\x80", "\xD0", "\xD0" "a", "\xED\xA0\x80", "\xFF", "\xE6\x97"};
    std::uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int k = 0; k < round % 40; ++k) {
            seed = seed * 1664525u + 1013904223u;
            text += parts[(seed >> 16) % std::size(parts)];
        }
        Buffer b(text);
        std::size_t general = 0;
        for (const char* p = b.get(); *p != '\0'; p += zb::character_size(p, Encoding::utf8)) ++general;
        ASSERT_EQ(zb::character_count(b.get(), Encoding::utf8), general) << ::testing::PrintToString(text);
        const char* walked = b.get();
        for (std::size_t k = 0; k < general; ++k) walked += zb::character_size(walked, Encoding::utf8);
        ASSERT_EQ(zb::skip_characters(b.get(), general, Encoding::utf8), walked);
    }
    // The count eight bytes at a time: long runs of ASCII and two-byte
    // characters with one other piece anywhere, from every offset, so that
    // each kind of break falls at each place of a word and across words.
    const std::string odd[] = {"", "\x80", "\xD0", "\xC1\x81", "\xC0\x80", "\xE6\x97\xA5", "\xF0\x9F\x98\x80",
                               "\xDF", "\xFF", "\xD0\xD0\xB6", "\xE0\xA0", "\xD0" "a"};
    const std::string runs[] = {"ab", "\xD0\xB6", "\xC2\x80", "\xDF\xBF", "a\xD1\x91", "\xD0\xB0 "};
    for (const std::string& piece : odd) {
        for (std::size_t at = 0; at < 40; ++at) {
            for (const std::string& run : runs) {
                std::string text;
                while (text.size() < 48) text += run;
                text.insert(std::min(at, text.size()), piece);
                Buffer b(text);
                std::size_t general = 0;
                for (const char* p = b.get(); *p != '\0'; p += zb::character_size(p, Encoding::utf8)) ++general;
                ASSERT_EQ(zb::character_count(b.get(), Encoding::utf8), general) << ::testing::PrintToString(text);
                for (std::size_t from = 1; from < 9 && from < text.size(); ++from) {
                    std::size_t rest = 0;
                    for (const char* p = b.get() + from; *p != '\0'; p += zb::character_size(p, Encoding::utf8))
                        ++rest;
                    ASSERT_EQ(zb::utf8_count(b.get() + from, text.size() - from), rest)
                        << ::testing::PrintToString(text) << " from " << from;
                }
            }
        }
    }
}

// A text result held to its declared length against the walk over every
// character that held it before: the same bytes kept, or the same error
// with the same count, over texts of well-formed and malformed characters
// and blanks, at every declared length around theirs.
TEST(TextUtf8Characters, HoldToLengthAgreesWithTheWholeWalk)
{
    const auto walked = [](const std::string& t, std::size_t declared, Encoding encoding) {
        std::size_t characters = 0, kept = 0;
        for (std::size_t i = 0; i < t.size(); i += zb::character_size(t.c_str() + i, encoding)) {
            if (characters == declared) kept = i;
            ++characters;
        }
        if (characters <= declared) return zb::HeldText{true, t.size(), 0};
        for (std::size_t i = kept; i < t.size(); ++i)
            if (t[i] != ' ') return zb::HeldText{false, 0, characters};
        return zb::HeldText{true, kept, 0};
    };
    const std::string parts[] = {"a", " ", " ", "  ", "\xD0\xB6", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\x80",
                                 "\xD0", "\xC0\x80", "\xE6\x97", "\xFF"};
    std::uint32_t seed = 777;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int k = 0; k < round % 60; ++k) {
            seed = seed * 1664525u + 1013904223u;
            text += parts[(seed >> 16) % std::size(parts)];
        }
        Buffer b(text);
        for (Encoding encoding : {Encoding::utf8, Encoding::bytes}) {
            for (std::size_t declared = 0; declared < 70; declared += 1 + declared / 8) {
                const zb::HeldText got = zb::hold_to_length(b.get(), text.size(), declared, encoding);
                const zb::HeldText want = walked(text, declared, encoding);
                ASSERT_EQ(got.fits, want.fits) << ::testing::PrintToString(text) << " " << declared;
                ASSERT_EQ(got.fits ? got.kept : got.characters, want.fits ? want.kept : want.characters)
                    << ::testing::PrintToString(text) << " " << declared;
            }
        }
    }
}

TEST(TextUtf8Length, CountsCharactersButASingleBlankIsEmpty)
{
    struct Case { std::string text; int32_t expected; };
    const Case cases[] = {
        {cyrillic, 4}, {"Caf\xC3\xA9", 4}, {"\xE6\x97\xA5\xE6\x9C\xAC", 2}, {std::string(emoji) + emoji, 2},
        {"e\xCC\x81", 2},  // a combining mark is a character, as CHAR_LENGTH counts it
        {" ", 0}, {"  ", 2}, {"", 0}, {"abc", 3}, {std::string(" ") + emoji, 2},
        {"\xFF\xFE", 2}, {"\xE6\x97", 2}, {"\xE6\x97\xA5\x80", 2},
        {std::string(180, 'a'), 180},
    };
    for (const Case& c : cases) {
        Buffer b(c.text);
        EXPECT_EQ(zb::text_length(b.get(), Encoding::utf8), c.expected) << ::testing::PrintToString(c.text);
    }
    std::string wide;
    for (int i = 0; i < 180; ++i) wide += emoji;
    Buffer b(wide);
    EXPECT_EQ(zb::text_length(b.get(), Encoding::utf8), 180);
}

TEST(TextUtf8Substr, TakesLengthCharactersFromStart)
{
    const std::string e = emoji;
    struct Case { std::string text; int32_t start, length; std::string expected; };
    const Case cases[] = {
        {cyrillic, 2, 2, "\xD0\xB6\xD0\xB8"},
        {cyrillic, 1, 4, cyrillic},
        {cyrillic, 4, 10, "\xD0\xBA"},
        {cyrillic, 5, 1, ""},
        {cyrillic, 3, 0, ""},
        {"a" + e + "b", 2, 1, e},
        {"a" + e + "b", 3, 1, "b"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 2, 2, "\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"e\xCC\x81x", 1, 1, "e"},  // the mark is a character of its own
        // Positions before 1 count toward the length, as in bytes.
        {"a" + e + "b", 0, 2, "a"},
        {"a" + e + "b", -1, 4, "a" + e},
        {"a" + e + "b", -5, 100, "a" + e + "b"},
        {"a" + e + "b", 2, -1, ""},
        {"a" + e + "b", INT_MAX, INT_MAX, ""},
        {"a" + e + "b", INT_MIN, INT_MAX, ""},
        {"a" + e + "b", 2, INT_MAX, e + "b"},
        // Bytes that begin no character are characters of their own.
        {"\xE6\x97", 2, 1, "\x97"},
        {"\xFF" + e, 2, 1, e},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8_substr(c.text, c.start, c.length), c.expected)
            << ::testing::PrintToString(c.text) << " " << c.start << " " << c.length;
}

TEST(TextUtf8Substr, CutsAfterWholeCharactersOnly)
{
    // The NUL goes where the next character begins, and an empty range
    // points at the argument's own NUL.
    const std::string text = std::string(cyrillic) + emoji;
    Buffer b(text);
    int32_t start = 2, length = 2;
    EXPECT_EQ(zb::substring(b.get(), start, length, Encoding::utf8), b.get() + 2);
    EXPECT_EQ(b.get()[6], '\0');
    EXPECT_EQ(std::memcmp(b.get() + 7, "\xBA", 1), 0) << "only the byte where the next character began";

    Buffer e(text);
    EXPECT_EQ(zb::substring(e.get(), 7, 1, Encoding::utf8), e.end());
    EXPECT_EQ(std::string(e.get()), text);
}

TEST(TextUtf8Instr, PositionInCharacters)
{
    const std::string e = emoji;
    struct Case { std::string text, pattern; int32_t expected; };
    const Case cases[] = {
        {cyrillic, "\xD0\xB6", 2},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE8\xAA\x9E", 3},
        {"a" + e + "b" + e, e, 2},
        {"a" + e + "b" + e, "b" + e, 3},
        {e, "", 1},
        {"", "", 1},
        {"abc", "d", 0},
        {"Caf\xC3\xA9", "\xC3\xA9", 4},
        // A pattern that is no UTF-8 matches whole characters only: not
        // inside one (the tail of the euro sign), and not ending inside one.
        {"\xE2\x82\xAC", "\x82\xAC", 0},
        {"\xE2\x82\xAC\xE2\x82\xAC", "\x82", 0},
        {"\xC3\xA9", "\xC3", 0},
        {"\xC3\xA9\xC3", "\xC3", 2},
        {"\xC3" "a\xC3\xA9", "\xC3", 1},
        {"x\xE2\x82\xAC\x82\xAC", "\x82\xAC", 3},
    };
    for (const Case& c : cases) {
        Buffer t(c.text), p(c.pattern);
        EXPECT_EQ(zb::position_of(t.get(), p.get(), Encoding::utf8), c.expected)
            << ::testing::PrintToString(c.text) << " " << ::testing::PrintToString(c.pattern);
    }
}

// The trims are one routine for both: a blank is U+0020 in UTF-8, whose
// multi-byte characters hold no byte 0x20.
TEST(TextUtf8Trim, RemovesBlanksOnly)
{
    const std::string nbsp = "\xC2\xA0", ideographic = "\xE3\x80\x80";  // U+00A0, U+3000
    Buffer t("  " + nbsp + cyrillic + ideographic + "  ");
    EXPECT_EQ(std::string(zb::trim_both(t.get())), nbsp + cyrillic + ideographic);
}

// Converts between Windows-1251 and UTF-8 with the platform's own code page:
// Windows' through UTF-16, a character without a byte of the code page
// (no best fit) not convertible; elsewhere iconv's.
#ifdef _WIN32
std::string convert(const std::string& text, const char* from, const char* to)
{
    const auto code_page = [](const char* name) -> UINT {
        return std::strcmp(name, "CP1251") == 0 ? 1251 : CP_UTF8;
    };
    const UINT in_cp = code_page(from), out_cp = code_page(to);
    const int n = static_cast<int>(text.size());
    if (n == 0) return "";
    std::wstring wide(static_cast<std::size_t>(n), L'\0');  // a UTF-16 unit per byte at most
    const int units = MultiByteToWideChar(in_cp, MB_ERR_INVALID_CHARS, text.data(), n, wide.data(), n);
    if (units <= 0) return "(not convertible)";
    std::string out(4 * static_cast<std::size_t>(units), '\0');
    BOOL defaulted = FALSE;
    const int bytes = WideCharToMultiByte(out_cp, out_cp == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS,
                                          wide.data(), units, out.data(), static_cast<int>(out.size()),
                                          nullptr, out_cp == CP_UTF8 ? nullptr : &defaulted);
    if (bytes <= 0 || defaulted) return "(not convertible)";
    out.resize(static_cast<std::size_t>(bytes));
    return out;
}
#else
std::string convert(const std::string& text, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return "(no iconv)";
    std::string in = text, out(16 + 4 * text.size(), '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t left = in.size(), room = out.size();
    const std::size_t done = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1)) return "(not convertible)";
    out.resize(out.size() - room);
    return out;
}
#endif

using zbtest::utf8_of;

// Every code point of Unicode: a character that Windows-1251 holds becomes
// what the byte routine makes of its byte, read back through the code page;
// every other character stays as it is.
TEST(TextUtf8Upper, TheByteTableThroughTheCodePageForEveryCodePoint)
{
    ASSERT_EQ(convert("\xB8", "CP1251", "UTF-8"), "\xD1\x91") << "the platform's CP1251 converter";
    int changed = 0;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string text = utf8_of(c);
        std::string expected = text;
        const std::string byte = convert(text, "UTF-8", "CP1251");
        if (byte.size() == 1) {
            Buffer b(byte);
            ZB_s_upper(b.get());
            expected = convert(b.get(), "CP1251", "UTF-8");
        }
        Buffer u(text);
        ASSERT_EQ(zb::upper_1251(u.get(), Encoding::utf8), u.get());
        ASSERT_EQ(std::string(u.get()), expected) << "U+" << std::hex << static_cast<unsigned>(c);
        changed += expected != text;
    }
    EXPECT_EQ(changed, 26 + 32 + 5);  // a..z, а..я, ё є ї і ґ
}

TEST(TextUtf8Upper, LettersWhereverTheyStand)
{
    struct Case { std::string text, expected; };
    const Case cases[] = {
        {"abcxyz \xD0\xB0\xD0\xB1\xD1\x8F \xD1\x91\xD1\x94\xD1\x97\xD1\x96\xD2\x91",
         "ABCXYZ \xD0\x90\xD0\x91\xD0\xAF \xD0\x81\xD0\x84\xD0\x87\xD0\x86\xD2\x90"},
        // é, ў and ß are no letters of the table: unchanged, as in bytes.
        {"caf\xC3\xA9 \xD1\x9E \xC3\x9F", "CAF\xC3\xA9 \xD1\x9E \xC3\x9F"},
        // A combining mark stays after its capital.
        {"\xD0\xB8\xCC\x86", "\xD0\x98\xCC\x86"},
        {std::string(emoji) + "a\xE6\x97\xA5" + "b", std::string(emoji) + "A\xE6\x97\xA5" + "B"},
        // Bytes that begin no character pass unchanged, Windows-1251 letters
        // among them (0xE0 is а there).
        {"\xE0\xFF\xB8" "a\xD0", "\xE0\xFF\xB8" "A\xD0"},
        {"\xD0\xB0\xD0", "\xD0\x90\xD0"},
    };
    for (const Case& c : cases) {
        Buffer b(c.text);
        EXPECT_EQ(std::string(zb::upper_1251(b.get(), Encoding::utf8)), c.expected)
            << ::testing::PrintToString(c.text);
    }
}

// S_UPPER's direct paths (ASCII, two bytes led by D0..D3) against the
// general division into characters: over texts of well-formed and malformed
// pieces, each character of the general rule comes out as that character
// upper-cased on its own, and nothing else changes.
TEST(TextUtf8Upper, DirectPathsAgreeWithTheGeneralDivision)
{
    const std::string parts[] = {"a", "z", " ", "\xD0\xB6", "\xD1\x91", "\xD2\x91", "\xD3\x80", "\xD0\x90",
                                 "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\x80", "\xD0", "\xD1",
                                 "\xC0\x80", "\xD0\xC0", "\xED\xA0\x80", "\xFF", "\xE0", "\xB8", "\xE6\x97"};
    std::uint32_t seed = 4321;
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int k = 0; k < round % 30; ++k) {
            seed = seed * 1664525u + 1013904223u;
            text += parts[(seed >> 16) % std::size(parts)];
        }
        std::string expected;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t size = zb::character_size(text.c_str() + i, Encoding::utf8);
            Buffer one(text.substr(i, size));
            expected += zb::upper_1251(one.get(), Encoding::utf8);
            i += size;
        }
        Buffer b(text);
        ASSERT_EQ(std::string(zb::upper_1251(b.get(), Encoding::utf8)), expected)
            << ::testing::PrintToString(text);
    }
}

}  // namespace
