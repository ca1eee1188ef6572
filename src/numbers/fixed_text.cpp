// Exact fixed-point text of a double by integer arithmetic: the text "%.*f"
// writes in the default rounding mode, the only one the server runs in.
//
// A finite double is m * 2^e (m < 2^53); for e < 0 it is I + r / 2^k with
// k = -e, I = m >> k and r the low k bits of m. Its P decimals are the whole
// part of r * 10^P / 2^k, rounded by the rest to nearest, ties to even.
#include "fixed_text.h"
#include "wide_uint.h"

#include "zbudf_internal.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zb::fixed {

namespace {

// A double taken apart; a finite one is m * 2^e exactly.
struct Decoded {
    bool negative;
    bool finite;
    std::uint64_t m;  // x = m * 2^e
    int e;
};

Decoded decode(double x)
{
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
    Decoded d{(bits >> 63) != 0, biased != 0x7ff, bits & ((std::uint64_t{1} << 52) - 1), -1074};
    if (biased != 0) {
        d.m |= std::uint64_t{1} << 52;
        d.e = biased - 1075;
    }
    return d;
}

// "-", zeros up to the field, the whole digits, the point and the decimals.
std::size_t compose(bool negative, const char* whole, std::size_t whole_length, const char* fraction,
                    std::size_t decimals, std::size_t width, char* out, std::size_t room)
{
    const std::size_t length = (negative ? 1 : 0) + whole_length + (decimals > 0 ? decimals + 1 : 0);
    const std::size_t padding = width > length ? width - length : 0;
    if (length + padding > room)
        return 0;
    char* p = out;
    if (negative)
        *p++ = '-';
    std::memset(p, '0', padding);
    p += padding;
    std::memcpy(p, whole, whole_length);
    p += whole_length;
    if (decimals > 0) {
        *p++ = '.';
        std::memcpy(p, fraction, decimals);
        p += decimals;
    }
    *p = '\0';
    return length + padding;
}

// More than 19 decimals, digit by digit: the loop stops once the rest is 0,
// after at most k decimals.
std::size_t write_long(const Decoded& d, std::size_t decimals, std::size_t width, char* out,
                       std::size_t room)
{
    std::uint64_t whole = 0;
    u128 rest = 0;
    int k = 0;
    if (d.m == 0) {
        // zero
    } else if (d.e >= 0) {
        if (d.e > 11)
            return 0;  // 2^64 or more
        whole = d.m << d.e;
    } else if (-d.e > 124) {
        // |x| < 2^53 * 2^-125 = 2^-72 < 0.5 * 10^-21: at 21 decimals every
        // digit is 0 and the rest below one half.
        if (decimals > 21)
            return 0;
    } else {
        k = -d.e;
        whole = k >= 64 ? 0 : d.m >> k;
        rest = static_cast<u128>(d.m) & ((static_cast<u128>(1) << k) - 1);
    }

    char fraction[256];
    std::size_t i = 0;
    const u128 low_bits = (static_cast<u128>(1) << k) - 1;
    for (; i < decimals && rest != 0; ++i) {
        rest *= 10;  // below 2^128 for k <= 124
        fraction[i] = static_cast<char>('0' + static_cast<int>(rest >> k));
        rest &= low_bits;
    }
    std::memset(fraction + i, '0', decimals - i);

    if (rest != 0) {  // k >= 1 here
        const u128 half = static_cast<u128>(1) << (k - 1);
        const bool odd = ((fraction[decimals - 1] - '0') & 1) != 0;
        if (rest > half || (rest == half && odd)) {
            std::size_t j = decimals;
            while (j > 0 && fraction[j - 1] == '9')
                fraction[--j] = '0';
            if (j > 0)
                ++fraction[j - 1];
            else
                ++whole;  // below 2^53 + 1 here
        }
    }
    char digits[20];
    const std::size_t whole_length = digit_count(whole);
    put_digits(whole, digits + whole_length, whole_length);
    return compose(d.negative, digits, whole_length, fraction, decimals, width, out, room);
}

}  // namespace

bool split(double x, std::int32_t precision, Parts& p)
{
    const Decoded d = decode(x);
    if (!d.finite)
        return false;
    p.negative = d.negative;
    p.whole = 0;
    p.fraction = 0;
    if (d.m == 0)
        return true;
    if (d.e >= 0) {
        if (d.e > 11)
            return false;  // 2^64 or more
        p.whole = d.m << d.e;
        return true;
    }
    const int k = -d.e;
    if (k > 124)
        return true;  // |x| < 2^-72 < 0.5 * 10^-19: every decimal 0, no rounding up
    const std::uint64_t scale = power_of_ten(precision);
    const std::uint64_t rest = k >= 64 ? d.m : d.m & ((std::uint64_t{1} << k) - 1);
    p.whole = k >= 64 ? 0 : d.m >> k;
    const u128 product = static_cast<u128>(rest) * scale;  // below 2^117
    auto fraction = static_cast<std::uint64_t>(product >> k);  // below 10^P
    const u128 below = product & ((static_cast<u128>(1) << k) - 1);
    const u128 half = static_cast<u128>(1) << (k - 1);
    const std::uint64_t odd = (precision > 0 ? fraction : p.whole) & 1;
    // Rounding up is a coin toss over mixed inputs: added, not branched on.
    fraction += static_cast<std::uint64_t>(below > half) | (static_cast<std::uint64_t>(below == half) & odd);
    if (fraction == scale) {  // carried into the whole part
        fraction = 0;
        ++p.whole;  // below 2^53 + 1 here
    }
    p.fraction = fraction;
    return true;
}

std::size_t write_not_a_number(std::int32_t width, char* out, std::size_t room)
{
    constexpr char text[] = "nan";
    constexpr std::size_t length = sizeof text - 1;
    const std::size_t field = width > 0 ? static_cast<std::size_t>(width) : 0;
    const std::size_t total = field > length ? field : length;
    if (total > room)
        return 0;
    std::memset(out, ' ', total - length);
    std::memcpy(out + (total - length), text, sizeof text);
    return total;
}

std::size_t write(double x, std::int32_t precision, std::int32_t width, char* out, std::size_t room)
{
    if (std::isnan(x))
        return write_not_a_number(width, out, room);
    const auto decimals = static_cast<std::size_t>(precision);
    const auto field = static_cast<std::size_t>(width);
    if (precision > max_split_decimals) {
        const Decoded d = decode(x);
        return d.finite ? write_long(d, decimals, field, out, room) : 0;
    }
    Parts p{};
    if (!split(x, precision, p))
        return 0;
    // Straight into out, right to left within a known length.
    const std::size_t whole_length = digit_count(p.whole);
    const std::size_t length = (p.negative ? 1 : 0) + whole_length + (decimals > 0 ? decimals + 1 : 0);
    const std::size_t padding = field > length ? field - length : 0;
    if (length + padding > room)
        return 0;
    char* o = out;
    if (p.negative)
        *o++ = '-';
    for (std::size_t i = 0; i < padding; ++i)
        *o++ = '0';
    o += whole_length;
    put_digits(p.whole, o, whole_length);
    if (decimals > 0) {
        *o++ = '.';
        o += decimals;
        put_digits(p.fraction, o, decimals);
    }
    *o = '\0';
    return length + padding;
}

}  // namespace zb::fixed
