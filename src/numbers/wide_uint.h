// The unsigned 128-bit integer of the exact fixed-point text: the compiler's
// own where it has one, else wide_uint, two 64-bit halves with the few
// operations the text maker uses (32-bit targets have no 128-bit type).
// Every operation is modulo 2^128, as the built-in type's; shifts take
// counts from 0 to 127.
#ifndef ZBUDF_NUMBERS_WIDE_UINT_H
#define ZBUDF_NUMBERS_WIDE_UINT_H

#include <cstdint>
#include <type_traits>

namespace zb::fixed {

class wide_uint {
public:
    constexpr wide_uint(std::uint64_t low = 0) : high_(0), low_(low) {}

    template <class T>
        requires std::is_integral_v<T>
    constexpr explicit operator T() const
    {
        return static_cast<T>(low_);
    }

    friend constexpr bool operator==(wide_uint a, wide_uint b) = default;
    friend constexpr bool operator>(wide_uint a, wide_uint b)
    {
        return a.high_ != b.high_ ? a.high_ > b.high_ : a.low_ > b.low_;
    }

    friend constexpr wide_uint operator<<(wide_uint a, int k)
    {
        if (k == 0)
            return a;
        if (k >= 64)
            return wide_uint(a.low_ << (k - 64), 0);
        return wide_uint((a.high_ << k) | (a.low_ >> (64 - k)), a.low_ << k);
    }
    friend constexpr wide_uint operator>>(wide_uint a, int k)
    {
        if (k == 0)
            return a;
        if (k >= 64)
            return wide_uint(0, a.high_ >> (k - 64));
        return wide_uint(a.high_ >> k, (a.low_ >> k) | (a.high_ << (64 - k)));
    }
    friend constexpr wide_uint operator&(wide_uint a, wide_uint b)
    {
        return wide_uint(a.high_ & b.high_, a.low_ & b.low_);
    }
    friend constexpr wide_uint operator-(wide_uint a, wide_uint b)
    {
        return wide_uint(a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_);
    }
    friend constexpr wide_uint operator*(wide_uint a, wide_uint b)
    {
        wide_uint p = product(a.low_, b.low_);
        p.high_ += a.high_ * b.low_ + a.low_ * b.high_;
        return p;
    }
    constexpr wide_uint& operator*=(wide_uint b) { return *this = *this * b; }
    constexpr wide_uint& operator&=(wide_uint b) { return *this = *this & b; }

private:
    constexpr wide_uint(std::uint64_t high, std::uint64_t low) : high_(high), low_(low) {}

    // The full product of two 64-bit numbers from four of 32 bits each.
    static constexpr wide_uint product(std::uint64_t a, std::uint64_t b)
    {
        const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32;
        const std::uint64_t b0 = b & 0xffffffffu, b1 = b >> 32;
        const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        // Below 3 * 2^32: no carry out of 64 bits.
        const std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
        return wide_uint(p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
                         (middle << 32) | (p00 & 0xffffffffu));
    }

    std::uint64_t high_;
    std::uint64_t low_;
};

#if defined(__SIZEOF_INT128__) && !defined(ZBUDF_PORTABLE_128)
__extension__ typedef unsigned __int128 u128;
#else
using u128 = wide_uint;
#endif

}  // namespace zb::fixed

#endif  // ZBUDF_NUMBERS_WIDE_UINT_H
