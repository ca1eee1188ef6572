// String functions, called through their entry points on writable buffers
// as the server calls them. Every text goes into a heap block of exactly its
// length plus the NUL, so that AddressSanitizer reports a one-byte overrun.
#include "zbudf.h"

#include <gtest/gtest.h>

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

TEST(Length, CountsBytesButASingleBlankIsEmpty)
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

TEST(Trim, RemovesBlanksOnlyAtTheChosenEnds)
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

TEST(Substr, TakesLengthBytesFromStart)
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

TEST(Substr, ReturnsTheAddressOfByteStart)
{
    Buffer b("abcdef");
    int32_t start = 3, length = 2;
    EXPECT_EQ(ZB_substr(b.get(), &start, &length), b.get() + 2);
    EXPECT_EQ(std::memcmp(b.get(), "abcd\0f", 7), 0) << "byte start + length becomes the NUL";
}

// Outside the range where the start lies in the text and the length is not
// negative, the result is what a SQL substring gives: positions before 1
// count toward the length, everything else yields the empty text.
TEST(Substr, StartsBeforeTheTextAndNegativeLengths)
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

TEST(Substr, EmptyResultsPointAtTheArgumentsOwnNul)
{
    struct Case { int32_t start, length; };
    for (Case c : {Case{7, 2}, {8, 1}, {INT_MAX, INT_MAX}, {2, -1}, {-5, 3}, {INT_MIN, INT_MAX}}) {
        Buffer b("abcdef");
        EXPECT_EQ(ZB_substr(b.get(), &c.start, &c.length), b.end()) << c.start << " " << c.length;
        EXPECT_STREQ(b.get(), "abcdef") << "nothing is written for an empty range";
    }
}

TEST(Instr, PositionOfTheFirstOccurrence)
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

TEST(ExternalRef, ZeroOnlyForTwoLeadingZeroDigits)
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

TEST(SUpper, MapsEveryByteByTheTable)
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

TEST(SUpper, NamedBytes)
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
TEST(Hostile, SubstrAtTheLimits)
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

TEST(Hostile, BlanksOnlyAndFullTexts)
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

}  // namespace
