// Comparisons under operator codes and the inline-if choices, through their
// entry points.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

// What codes 1..7 (<, =, <=, >, <>, >=, always) answer for each relation.
constexpr const char* before = "1010101";
constexpr const char* same = "0110011";
constexpr const char* after = "0001111";
constexpr const char* unordered = "0000101";

// Codes that never hold: 0, above 7, and negative SQL values read unsigned.
// 257 and 263 catch a code cut to its low byte.
constexpr int32_t never_codes[] = {0, 8, 9, 256, 257, 263, -1, -7, INT_MIN, INT_MAX};

std::string answers(const std::function<int32_t(int32_t)>& cmp)
{
    std::string s;
    for (int32_t op = 1; op <= 7; ++op) s += cmp(op) == 1 ? '1' : cmp(op) == 0 ? '0' : '?';
    return s;
}

void expect_never(const std::function<int32_t(int32_t)>& cmp, const std::string& what)
{
    for (int32_t op : never_codes) EXPECT_EQ(cmp(op), 0) << what << " code " << op;
}

TEST(CompareCmpInt, EveryCodeOnSignedIntegers)
{
    struct Case { int32_t a, b; const char* expected; };
    const Case cases[] = {
        {3, 5, before}, {5, 3, after}, {5, 5, same}, {1, 2, before}, {-1, 1, before},
        {0, 0, same}, {INT_MIN, INT_MAX, before}, {INT_MAX, INT_MIN, after},
        {INT_MIN, 1, before}, {INT_MAX, -1, after}, {INT_MIN, INT_MIN, same},
    };
    for (const Case& c : cases) {
        auto cmp = [&](int32_t op) { return ZB_cmpint(&c.a, &c.b, &op); };
        EXPECT_EQ(answers(cmp), c.expected) << c.a << " " << c.b;
        expect_never(cmp, std::to_string(c.a) + " " + std::to_string(c.b));
    }
}

TEST(CompareCmpFloat, EveryCodeUnderIeeeRules)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double a, b; const char* expected; };
    const Case cases[] = {
        {0.1, 0.2, before}, {0.2, 0.1, after}, {-0.0, 0.0, same}, {0.0, -0.0, same},
        {1.5, 1.5, same}, {nan, 1.0, unordered}, {1.0, nan, unordered}, {nan, nan, unordered},
        {-nan, inf, unordered}, {DBL_MAX, inf, before}, {-inf, -DBL_MAX, before},
        {inf, inf, same}, {0.0, DBL_TRUE_MIN, before}, {-1e300, 1e-300, before},
        {1.0, std::nextafter(1.0, 2.0), before},
    };
    for (const Case& c : cases) {
        auto cmp = [&](int32_t op) { return ZB_cmpfloat(&c.a, &c.b, &op); };
        EXPECT_EQ(answers(cmp), c.expected) << c.a << " " << c.b;
        expect_never(cmp, std::to_string(c.a) + " " + std::to_string(c.b));
    }
}

// A text in a heap block of exactly its length plus the NUL.
std::unique_ptr<char[]> heap(const std::string& s)
{
    std::unique_ptr<char[]> p(new char[s.size() + 1]);
    std::memcpy(p.get(), s.c_str(), s.size() + 1);
    return p;
}

int32_t cmpstr(const std::string& a, const std::string& b, int32_t op)
{
    const auto x = heap(a), y = heap(b);
    return ZB_cmpstr(x.get(), y.get(), &op);
}

std::string printable(const std::string& s)
{
    std::string out;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x21 && c <= 0x7E) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// Each pair is also checked the other way round, where the answer mirrors.
TEST(CompareCmpStr, OrdersSignedBytesWithBlanksAfterTheEnd)
{
    struct Case { std::string a, b; const char* expected; };
    const Case cases[] = {
        {"abc", "abc", same},
        {"abc", "abc  ", same},  // blanks after the end do not count
        {"", "   ", same},
        {"", "", same},
        {" ", "", same},
        {"ab", "abc", before},
        {"abc", "abd", before},
        {"ab c", "ab", after},  // the blank is followed by c
        {"a", " a", after},
        {"abc", "ABC", after},
        {"\xE0", "a", before},  // 0xE0 is negative as a signed byte
        {"ab", "ab\xE0", after},
        {"ab", "ab \xE0", before},  // the blank after the end meets the NUL first
        {"ab", "ab\x10", before},
        {"ab ", "ab\x10", after},  // both still running: blank against 0x10
        {"ab", "ab\t", before},
        {"a \t", "a", after},
        {"\x7F", "\x80", after},
        {"\x01", "\xFF", after},
        {"\x80", "\xFF", before},
        {"\xE0", "\xC0", after},  // а after А
        {"\xFF\xFF", "\xFF", before},  // the longer text goes on with a negative byte
        {"\xC0\xE0", "\xC0 ", before},
        {std::string(250, ' '), "", same},
        {std::string(250, 'a'), std::string(249, 'a') + " ", after},
        {std::string(249, 'a') + "\x80", std::string(249, 'a') + "\x7F", before},
        {std::string(249, 'a') + "\x80", std::string(249, 'a'), before},
        {std::string(250, '\xFF'), std::string(250, '\xFF'), same},
    };
    for (const Case& c : cases) {
        const std::string ab = printable(c.a) + " | " + printable(c.b);
        EXPECT_EQ(answers([&](int32_t op) { return cmpstr(c.a, c.b, op); }), c.expected) << ab;
        const char* mirrored = c.expected == before ? after : c.expected == after ? before : same;
        EXPECT_EQ(answers([&](int32_t op) { return cmpstr(c.b, c.a, op); }), mirrored) << "reversed " << ab;
        expect_never([&](int32_t op) { return cmpstr(c.a, c.b, op); }, ab);
    }
}

// UTF-8 text, as the external routines compare it for a declaration in
// UTF8: characters by code point, ASCII as in bytes, blanks after the end
// not counted.
TEST(CompareCmpStr, Utf8OrdersCharactersByCodePoint)
{
    const auto utf8 = [](const std::string& a, const std::string& b, int32_t op) {
        return zb::compare_text(a.c_str(), b.c_str(), op, zb::Encoding::utf8);
    };
    struct Case { std::string a, b; const char* expected; };
    const Case cases[] = {
        {"abc", "abc  ", same},
        {"", "   ", same},
        {"ab", "abc", before},
        {"ab c", "ab", after},
        {"ab", "ab", before},
        {"ab ", "ab", after},
        {"abc", "ABC", after},
        {"z", "\xD0\xB0", before},                  // z (U+007A) before а (U+0430)
        {"ab", "ab\xC3\xA9", before},               // the shorter text first
        {"ab", "ab \xC3\xA9", before},
        {"\xD1\x8F", "\xD1\x91", before},           // я (U+044F) before ё (U+0451)
        {"\xD0\xAF", "\xD0\xB0", before},           // Я before а
        {"\xC3\xA9", "\xD0\xB6", before},           // é (U+00E9) before ж (U+0436)
        {"\xEF\xBF\xBF", "\xF0\x9F\x98\x80", before},  // U+FFFF before U+1F600
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5", after},
        {"\xD1\x91\xD0\xB6  ", "\xD1\x91\xD0\xB6", same},
    };
    for (const Case& c : cases) {
        const std::string ab = printable(c.a) + " | " + printable(c.b);
        EXPECT_EQ(answers([&](int32_t op) { return utf8(c.a, c.b, op); }), c.expected) << ab;
        const char* mirrored = c.expected == before ? after : c.expected == after ? before : same;
        EXPECT_EQ(answers([&](int32_t op) { return utf8(c.b, c.a, op); }), mirrored) << "reversed " << ab;
        expect_never([&](int32_t op) { return utf8(c.a, c.b, op); }, ab);
    }
    // On ASCII both orders agree; bytes from 0x80 on are where they part.
    for (int x = 1; x < 256; ++x) {
        for (int y : {1, 0x20, 0x41, 0x7F, 0x80, 0xC3, 0xFF}) {
            const std::string a(1, static_cast<char>(x)), b(1, static_cast<char>(y));
            const bool ascii = x < 0x80 && y < 0x80;
            const bool agree = utf8(a, b, 1) == cmpstr(a, b, 1) && utf8(a, b, 2) == cmpstr(a, b, 2);
            EXPECT_EQ(agree, ascii || (x >= 0x80 && y >= 0x80) || x == y) << x << " " << y;
        }
    }
}

TEST(CompareIif, PicksTheFirstValueWhenTheConditionIsNotZero)
{
    struct Case { int32_t cond; bool first; };
    for (Case c : {Case{0, false}, {1, true}, {-5, true}, {INT_MIN, true}, {INT_MAX, true}, {256, true}}) {
        const int32_t xi = 1, yi = 2;
        EXPECT_EQ(ZB_iifi(&c.cond, &xi, &yi), c.first ? 1 : 2) << c.cond;
        const double xf = 1.5, yf = 2.5;
        EXPECT_EQ(ZB_iiff(&c.cond, &xf, &yf), c.first ? 1.5 : 2.5) << c.cond;
        char xs[] = "x", ys[] = "y";
        EXPECT_EQ(ZB_iifs(&c.cond, xs, ys), c.first ? xs : ys) << c.cond;
        EXPECT_STREQ(xs, "x");
        EXPECT_STREQ(ys, "y");
    }
    // The chosen double comes back bit for bit, NaN and the sign of zero included.
    const int32_t yes = 1;
    const double nan = std::numeric_limits<double>::quiet_NaN(), neg_zero = -0.0, one = 1.0;
    EXPECT_TRUE(std::isnan(ZB_iiff(&yes, &nan, &one)));
    EXPECT_TRUE(std::signbit(ZB_iiff(&yes, &neg_zero, &one)));
}

}  // namespace
