// The two-halves 128-bit integer that stands in for the compiler's on 32-bit
// targets: every operation the fixed-point text maker uses, on the carries
// and the ends of both halves, against the built-in type where there is one.
#include "../../src/numbers/wide_uint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using zb::fixed::wide_uint;

// The low and high halves of a wide value, read through its operations.
std::uint64_t low(wide_uint x) { return static_cast<std::uint64_t>(x); }
std::uint64_t high(wide_uint x) { return static_cast<std::uint64_t>(x >> 64); }

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 native;

std::vector<std::uint64_t> operands()
{
    std::vector<std::uint64_t> v = {0,           1,           2,          10,         0xffffffffu,
                                    0x100000000, 0xffffffffffffffff,      0x8000000000000000,
                                    0x7fffffffffffffff,       10000000000000000000u};
    std::mt19937_64 g(128);
    for (int i = 0; i < 200; ++i)
        v.push_back(g() >> (g() % 64));
    return v;
}

void expect_same(wide_uint w, native n)
{
    ASSERT_EQ(low(w), static_cast<std::uint64_t>(n));
    ASSERT_EQ(high(w), static_cast<std::uint64_t>(n >> 64));
}

TEST(WideUint, AgreesWithTheBuiltInType)
{
    const std::vector<std::uint64_t> v = operands();
    for (const std::uint64_t a : v) {
        for (const std::uint64_t b : v) {
            const wide_uint p = wide_uint(a) * b;
            const native q = static_cast<native>(a) * b;
            expect_same(p, q);
            // Both halves set: products, sums of shifts, masks, differences.
            const wide_uint r = (wide_uint(b) << 64) - wide_uint(a);
            const native s = (static_cast<native>(b) << 64) - a;
            expect_same(r, s);
            expect_same(p * wide_uint(10), q * 10);
            expect_same(r * p, s * q);
            expect_same(p & r, q & s);
            EXPECT_EQ(p == r, q == s);
            EXPECT_EQ(p > r, q > s);
            EXPECT_EQ(r > p, s > q);
            EXPECT_EQ(p != wide_uint(a), q != a);
            for (int k = 0; k < 128; k += 1 + static_cast<int>(a % 7)) {
                expect_same(p >> k, q >> k);
                expect_same(r << k, s << k);
                expect_same(p & ((wide_uint(1) << k) - 1), q & ((static_cast<native>(1) << k) - 1));
            }
            wide_uint t = p;
            native u = q;
            t *= 10;
            u *= 10;
            t &= r;
            u &= s;
            expect_same(t, u);
            if (HasFatalFailure())
                return;
        }
    }
}
#endif

// Identities that hold on every target, the built-in type or none.
TEST(WideUint, ProductsShiftsAndMasks)
{
    const std::uint64_t max = 0xffffffffffffffff;
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1
    const wide_uint square = wide_uint(max) * max;
    EXPECT_EQ(low(square), 1u);
    EXPECT_EQ(high(square), max - 1);
    // 10^19 * 10^19 = 10^38
    const wide_uint e38 = wide_uint(10000000000000000000u) * 10000000000000000000u;
    EXPECT_EQ(high(e38), 0x4b3b4ca85a86c47au);
    EXPECT_EQ(low(e38), 0x098a224000000000u);
    EXPECT_TRUE(square > e38);
    EXPECT_FALSE(e38 > square);
    EXPECT_FALSE(e38 > e38);
    // 2^k - 1 has k low bits set, for every k.
    for (int k = 0; k < 128; ++k) {
        const wide_uint mask = (wide_uint(1) << k) - 1;
        const std::uint64_t low_mask = k >= 64 ? max : (std::uint64_t{1} << k) - 1;
        const std::uint64_t high_mask = k <= 64 ? 0 : (std::uint64_t{1} << (k - 64)) - 1;
        EXPECT_EQ(low(mask), low_mask) << k;
        EXPECT_EQ(high(mask), high_mask) << k;
        EXPECT_EQ(low(square & mask), 1u & low_mask) << k;
        EXPECT_EQ(high(square & mask), (max - 1) & high_mask) << k;
        EXPECT_EQ(low((wide_uint(1) << k) >> k), 1u) << k;
        EXPECT_EQ(high(wide_uint(1) << k), k >= 64 ? std::uint64_t{1} << (k - 64) : 0) << k;
    }
    // Subtraction borrows across the halves and wraps modulo 2^128.
    const wide_uint zero = 0;
    EXPECT_EQ(low(zero - 1), max);
    EXPECT_EQ(high(zero - 1), max);
    EXPECT_EQ(high((wide_uint(1) << 64) - 1), 0u);
    // Ten times a value of up to 124 bits, digit by digit, as the text maker
    // takes the decimals of a binary fraction: 1/2^124 has 124 decimals
    // ending in 5, and the rest is 0 after the last.
    const int k = 124;
    wide_uint rest = 1;
    const wide_uint low_bits = (wide_uint(1) << k) - 1;
    int digits = 0;
    int last = -1;
    while (rest != 0 && digits < 200) {
        rest *= 10;
        last = static_cast<int>(rest >> k);
        rest &= low_bits;
        ++digits;
    }
    EXPECT_EQ(digits, 124);
    EXPECT_EQ(last, 5);
}

}  // namespace
