// The bit functions on 32-bit INTEGER values, through their entry points.
#include "zbudf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

TEST(Bits, AndOrXorNot)
{
    struct Case { int32_t a, b, and_, or_, xor_; };
    // Operands are passed by address, as the entry points take them. The sign bit counts as an
    // ordinary bit: INT_MIN xor -1 clears it and sets the other 31, giving INT_MAX.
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
    // In two's complement the result is -1 - a, so 5 gives -6 and the two limits swap.
    for (NotCase c : {NotCase{0, -1}, {-1, 0}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {5, -6}})
        EXPECT_EQ(ZB_bitnot(&c.a), c.expected) << c.a;
}

TEST(Bits, ChkbitUsesTheLowFiveBitsOfTheBitNumber)
{
    struct Case { int32_t a, n, expected; };
    // Bit number 33 is 33 & 31 = 1, and bit 1 of 5 (binary 101) is 0. Negative numbers reduce
    // likewise: -1 selects bit 31, INT_MIN bit 0.
    const Case cases[] = {
        {5, 0, 1}, {5, 1, 0}, {5, 2, 1}, {5, 32, 1}, {5, 33, 0}, {1, 256, 1},
        {INT_MIN, 31, 1}, {INT_MIN, -1, 1}, {INT_MIN, 30, 0}, {INT_MAX, 31, 0},
        {-1, INT_MIN, 1}, {1, INT_MIN, 1}, {2, INT_MIN, 0}, {INT_MIN, INT_MAX, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ZB_chkbit(&c.a, &c.n), c.expected) << c.a << " " << c.n;
}

}  // namespace
