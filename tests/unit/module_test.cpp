// The module frame: catalogue, placeholders and bit functions, reached through
// the public header as the server reaches them.
#include "zbudf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Takes the index by value so tests can pass literals where getudf needs an address, and copies
// the text so that EXPECT_EQ compares characters, not pointers.
std::string udf(uint32_t i) { return getudf(&i); }

TEST(Catalogue, TextsAtTheEndsAndOutside)
{
    EXPECT_EQ(udf(0),
              "CMPFLOAT ZB_cmpfloat DOUBLE PRECISION, DOUBLE PRECISION, INTEGER RETURNS INTEGER "
              "BY VALUE");
    EXPECT_EQ(udf(42),
              "FORMATFLOAT ZB_formatfloat CSTRING(60), DOUBLE PRECISION RETURNS CSTRING(60) "
              "FREE_IT");
    // Valid indexes run from 0 to 42, so 43 is the first one outside.
    EXPECT_EQ(udf(43), "Invalid function number");
    // The cast gives UINT32_MAX, which a signed bounds check would read as -1 and let through as
    // below the limit.
    EXPECT_EQ(udf(static_cast<uint32_t>(-1)), "Invalid function number");
    EXPECT_EQ(udf(UINT32_MAX / 2), "Invalid function number");
}

TEST(Catalogue, KeepsItsExactBytes)
{
    // Doubled blanks and lower-case words are part of the published texts.
    EXPECT_EQ(udf(1), "CMPINT  ZB_cmpint INTEGER, INTEGER, INTEGER RETURNS INTEGER BY VALUE");
    EXPECT_EQ(udf(6), "S_UPPER ZB_s_upper cstring(250)  returns cstring(250)");
    EXPECT_EQ(udf(11), "NUM_TO_STR ZB_num_to_str  DOUBLE PRECISION RETURNS CSTRING(18) FREE_IT");
    EXPECT_EQ(udf(13), "FORMAT ZB_format DOUBLE PRECISION,INTEGER,INTEGER RETURNS CSTRING(18) FREE_IT");
    EXPECT_EQ(udf(40), "NOW ZB_now RETURNS DOUBLE PRECISION BY VALUE");
}

TEST(Catalogue, RoundAndRndShareOneEntryPoint)
{
    EXPECT_EQ(udf(22).substr(0, 15), "ROUND ZB_round ");
    EXPECT_EQ(udf(38).substr(0, 13), "RND ZB_round ");
    // Cutting off "ROUND " (6 characters) and "RND " (4) leaves the entry point and signature,
    // which must match exactly.
    EXPECT_EQ(udf(22).substr(6), udf(38).substr(4));
}

TEST(Catalogue, AddressesAreStableAndTextsConstant)
{
    // Running to 44 takes in two indexes past the end, so the error text must keep its address
    // too.
    for (uint32_t i = 0; i <= 44; ++i) {
        const char* first = getudf(&i);
        // Copied before the second call, so a shared buffer rewritten by that call would show up
        // as a difference.
        std::string copy = first;
        const char* second = getudf(&i);
        // Both sides are const char*, so this compares addresses; the next check compares the
        // characters.
        EXPECT_EQ(first, second) << i;
        EXPECT_EQ(copy, second) << i;
    }
}

TEST(Catalogue, Parameters)
{
    struct Case { int32_t n, expected; };
    // The 43 for parameter 2 equals the number of catalogue entries, 0 to 42.
    for (Case c : {Case{2, 43}, {1, 5}, {0, 0}, {3, 0}, {-1, 0}, {INT_MIN, 0}, {INT_MAX, 0}})
        EXPECT_EQ(getparam(&c.n), c.expected) << c.n;
}

TEST(Placeholders, DoNoWork)
{
    int x = 0;
    // Repeated calls would expose a result that changes from one call to the next.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ZB_dump(&x), &x);
        EXPECT_EQ(ZB_dump(nullptr), nullptr);
        EXPECT_EQ(ZB_rand(), 2);
        EXPECT_EQ(ZB_timer(), 0);
        EXPECT_EQ(ZB_log(&x, &x), 0);
    }
}

TEST(Bits, AndOrXorNot)
{
    struct Case { int32_t a, b, and_, or_, xor_; };
    // INT_MIN and INT_MAX have no bit in common and together fill all 32, hence 0 for AND and -1
    // for OR and XOR.
    const Case cases[] = {
        {12, 10, 8, 14, 6},
        {0, 0, 0, 0, 0},
        {-1, 0, 0, -1, -1},
        {INT_MIN, -1, INT_MIN, -1, INT_MAX},
        {INT_MIN, INT_MAX, 0, -1, -1},
        {0x0F0F0F0F, static_cast<int32_t>(0xF0F0F0F0u), 0, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZB_bitand(&c.a, &c.b), c.and_) << c.a << " " << c.b;
        EXPECT_EQ(ZB_bitor(&c.a, &c.b), c.or_) << c.a << " " << c.b;
        EXPECT_EQ(ZB_bitxor(&c.a, &c.b), c.xor_) << c.a << " " << c.b;
    }
    struct NotCase { int32_t a, expected; };
    for (NotCase c : {NotCase{0, -1}, {-1, 0}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {5, -6}})
        EXPECT_EQ(ZB_bitnot(&c.a), c.expected) << c.a;
}

TEST(Bits, ChkbitUsesTheLowFiveBitsOfTheBitNumber)
{
    struct Case { int32_t a, n, expected; };
    // The bit number is taken as n & 31: 33 becomes 1, and bit 1 of 5 (binary 101) is 0; -1 and
    // INT_MAX become 31, the sign bit; 256 and INT_MIN become 0.
    const Case cases[] = {
        {5, 0, 1}, {5, 1, 0}, {5, 2, 1}, {5, 32, 1}, {5, 33, 0}, {1, 256, 1},
        {INT_MIN, 31, 1}, {INT_MIN, -1, 1}, {INT_MIN, 30, 0}, {INT_MAX, 31, 0},
        {-1, INT_MIN, 1}, {1, INT_MIN, 1}, {2, INT_MIN, 0}, {INT_MIN, INT_MAX, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ZB_chkbit(&c.a, &c.n), c.expected) << c.a << " " << c.n;
}

}  // namespace
