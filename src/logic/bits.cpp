// Bit operations on the 32 bits of two's-complement INTEGER values. The work
// is done on uint32_t so that no shift or complement touches a sign bit.
#include "zbudf_internal.h"

#include <bit>
#include <cstdint>

namespace {

constexpr std::uint32_t bits_of(std::int32_t v) { return static_cast<std::uint32_t>(v); }
constexpr std::int32_t value_of(std::uint32_t b) { return std::bit_cast<std::int32_t>(b); }

}  // namespace

namespace zb {

std::int32_t bit_and(std::int32_t a, std::int32_t b) { return value_of(bits_of(a) & bits_of(b)); }

std::int32_t bit_or(std::int32_t a, std::int32_t b) { return value_of(bits_of(a) | bits_of(b)); }

std::int32_t bit_xor(std::int32_t a, std::int32_t b) { return value_of(bits_of(a) ^ bits_of(b)); }

std::int32_t bit_not(std::int32_t a) { return value_of(~bits_of(a)); }

// Only the low five bits of the bit number count: 32 tests bit 0, -1 bit 31.
std::int32_t check_bit(std::int32_t a, std::int32_t n)
{
    return static_cast<std::int32_t>((bits_of(a) >> (bits_of(n) & 31u)) & 1u);
}

}  // namespace zb
