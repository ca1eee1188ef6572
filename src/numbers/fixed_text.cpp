// Exact fixed-point text of a double by integer arithmetic.
//
// Why it is the text of "%.*f": a finite double is m * 2^e exactly (m below
// 2^53). With e >= 0 it is the whole number m << e, whose decimal digits
// are written exactly. With e < 0 it is I + r / 2^k (k = -e), I = m >> k
// and r the low k bits of m (all of m from k = 53 on). Its P decimals are
// the whole part of r * 10^P / 2^k, and the rest of that quotient, compared
// exactly with one half, rounds them to nearest with a tie to the even last
// digit: what glibc's printf does on the exact value in the default
// rounding mode, the only one the server runs in. Up to 19 decimals
// r * 10^P stays below 2^117 and one 128-bit product does it; beyond, each
// decimal of r / 2^k is got exactly by r = r * 10, digit = r >> k, r = low
// k bits of r (r * 10 < 2^128 for k <= 124), and the loop stops once r is
// 0, after at most k decimals: its cost is bounded by the text written.
#include "fixed_text.h"
#include "wide_uint.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zb::fixed {

namespace {

// "00" "01" ... "99": two decimal digits per lookup.
constexpr char two_digits[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint64_t powers_of_ten[max_split_decimals + 1] = {
    1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL,
    1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL,
    100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
    1000000000000000000ULL, 10000000000000000000ULL};

struct decoded {
    bool negative;
    bool finite;
    std::uint64_t m;  // x = m * 2^e
    int e;
};

decoded decode(double x)
{
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
    decoded d{(bits >> 63) != 0, biased != 0x7ff, bits & ((std::uint64_t{1} << 52) - 1), -1074};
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

// More than 19 decimals: digit by digit, see the top of the file.
std::size_t write_long(const decoded& d, std::size_t decimals, std::size_t width, char* out,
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
        rest *= 10;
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
    char digits[24];
    const char* first = write_digits(whole, digits + sizeof digits);
    return compose(d.negative, first, static_cast<std::size_t>(digits + sizeof digits - first), fraction,
                   decimals, width, out, room);
}

}  // namespace

char* write_digits(std::uint64_t v, char* end)
{
    char* p = end;
    while (v >= 100) {
        const auto pair = static_cast<std::size_t>(v % 100) * 2;
        v /= 100;
        p -= 2;
        std::memcpy(p, two_digits + pair, 2);
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, two_digits + v * 2, 2);
    } else {
        *--p = static_cast<char>('0' + v);
    }
    return p;
}

std::size_t digit_count(std::uint64_t v)
{
    // v | 1 has as many digits as v (powers of ten are even) and at least
    // one; bits * 1233 / 4096 (log10 of 2) is the count or one below it,
    // at most 19.
    const std::uint64_t w = v | 1;
    const int bits = 64 - std::countl_zero(w);
    const auto guess = static_cast<std::size_t>((bits * 1233) >> 12);
    return guess + (w >= powers_of_ten[guess] ? 1 : 0);
}

void put_digits(std::uint64_t v, char* end, std::size_t count)
{
    char* p = end;
    for (; count >= 2; count -= 2) {
        const auto pair = static_cast<std::size_t>(v % 100) * 2;
        v /= 100;
        p -= 2;
        p[0] = two_digits[pair];
        p[1] = two_digits[pair + 1];
    }
    if (count != 0)
        p[-1] = static_cast<char>('0' + v);
}

bool split(double x, std::int32_t precision, parts& p)
{
    const decoded d = decode(x);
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
    const auto scale = powers_of_ten[precision];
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
        const decoded d = decode(x);
        return d.finite ? write_long(d, decimals, field, out, room) : 0;
    }
    parts p{};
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
