// Bit operations on the 32 bits of two's-complement INTEGER values. The work
// is done on uint32_t so that no shift or complement touches a sign bit.
#include "zbudf.h"

#include <bit>
#include <cstdint>

namespace {

constexpr std::uint32_t bits_of(std::int32_t v) { return static_cast<std::uint32_t>(v); }
constexpr std::int32_t value_of(std::uint32_t b) { return std::bit_cast<std::int32_t>(b); }

}  // namespace

extern "C" {

int32_t ZB_bitand(const int32_t* a, const int32_t* b) { return value_of(bits_of(*a) & bits_of(*b)); }

int32_t ZB_bitor(const int32_t* a, const int32_t* b) { return value_of(bits_of(*a) | bits_of(*b)); }

int32_t ZB_bitxor(const int32_t* a, const int32_t* b) { return value_of(bits_of(*a) ^ bits_of(*b)); }

int32_t ZB_bitnot(const int32_t* a) { return value_of(~bits_of(*a)); }

// Only the low five bits of the bit number count: 32 tests bit 0, -1 bit 31.
int32_t ZB_chkbit(const int32_t* a, const int32_t* bit)
{
    return static_cast<int32_t>((bits_of(*a) >> (bits_of(*bit) & 31u)) & 1u);
}

}  // extern "C"
