// Fixed numeric text: NUM_TO_STR writes a number with as few of six decimals
// as it needs and refuses one that does not fit 18 characters; FORMAT writes
// a number zero-padded to a number of integer and decimal digits; STR_TO_NUM
// reads a number. Both writers answer a text that cannot fit with ten
// asterisks, so no conversion ever runs past the 256-byte result.
#include "zbudf_internal.h"

#include "fixed_text.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <clocale>

namespace {

// The longest NUM_TO_STR text, that of its CSTRING(18) result.
constexpr std::size_t num_to_str_limit = 18;

// NUM_TO_STR from the parts split gives for "%f": that text less its
// trailing zero decimals and a bare point, cut to 18 characters when its
// point stands before the 18th, else asterisks.
std::size_t write_num_to_str_fast(const zb::fixed::Parts& p, char* out)
{
    constexpr std::size_t limit = num_to_str_limit;
    const std::size_t whole_length = zb::digit_count(p.whole);
    const std::size_t point = (p.negative ? 1 : 0) + whole_length;  // where "%f" has its point

    std::uint64_t fraction = p.fraction;
    std::size_t decimals = 6;
    if (fraction == 0) {
        decimals = 0;
    } else {
        while (fraction % 10 == 0) {
            fraction /= 10;
            --decimals;
        }
    }
    const std::size_t length = point + (decimals > 0 ? decimals + 1 : 0);
    if (length > limit && point >= limit)  // no point before the 18th character
        return zb::write_overflow(out);

    // The whole text fits 27 of the 256 bytes: write it, then cut.
    char* o = out;
    if (p.negative)
        *o++ = '-';
    o += whole_length;
    zb::put_digits(p.whole, o, whole_length);
    if (decimals > 0) {
        *o++ = '.';
        o += decimals;
        zb::put_digits(fraction, o, decimals);
    }
    const std::size_t kept = length > limit ? limit : length;
    out[kept] = '\0';
    return kept;
}

}  // namespace

namespace zb {

// NUM_TO_STR into `out` (result_size bytes).
std::size_t write_num_to_str(double x, char* out)
{
    constexpr int limit = static_cast<int>(num_to_str_limit);
    zb::fixed::Parts p{};
    if (zb::fixed::split(x, 6, p))
        return write_num_to_str_fast(p, out);
    if (std::isnan(x))
        return zb::fixed::write_not_a_number(0, out, longest_text);
    // Infinities and |x| >= 2^64 (asterisks for every finite one): the C
    // library's conversion, trimmed below.
    const int n = std::snprintf(out, zb::result_size, "%f", x);
    // At 256 characters the integer part alone is far over the limit.
    if (n < 0 || n > longest_text)
        return write_overflow(out);

    // From the NUL back to the point (index 0 is never looked at): the point,
    // and the end of the fraction's last nonzero digit.
    int point = -1;
    int nonzero_end = -1;
    for (int i = n; i >= 1; --i) {
        if (out[i] == '.') {
            point = i;
            break;
        }
        if (nonzero_end < 0 && out[i] >= '1' && out[i] <= '9')
            nonzero_end = i + 1;
    }

    int length = n;
    if (point >= 0) {
        length = nonzero_end >= 0 ? nonzero_end : point;
        out[length] = '\0';
        // Cut, not rounded; the point may be the last character kept.
        if (point < limit && length > limit) {
            length = limit;
            out[length] = '\0';
        }
    }
    if (length > limit)
        return write_overflow(out);
    return static_cast<std::size_t>(length);
}

// FORMAT into `out` (result_size bytes). The field is w + d wide, one more
// for the point when d is not 0; a negative width aligns left with blanks,
// a negative d means the conversion's own six decimals.
std::size_t write_format(double x, std::int32_t w, std::int32_t d, char* out)
{
    const std::int64_t width = std::int64_t{w} + d + (d != 0 ? 1 : 0);  // no int32 wrap
    // A field or a precision beyond the buffer cannot fit; refusing before
    // the conversion spares it padding out a field of up to 2^32 bytes.
    if (width > longest_text || width < -longest_text || d > longest_text)
        return write_overflow(out);
    // The exact text by integer arithmetic where it answers (for a negative
    // width written unpadded, then blanks up to the field), the C library's
    // conversion elsewhere.
    const std::int32_t precision = d < 0 ? 6 : d;
    const auto zero_pad = static_cast<std::int32_t>(width < 0 ? 0 : width);
    std::size_t fast = zb::fixed::write(x, precision, zero_pad, out, longest_text);
    if (fast != 0) {
        const auto blank_field = static_cast<std::size_t>(width < 0 ? -width : 0);
        if (fast < blank_field) {
            std::memset(out + fast, ' ', blank_field - fast);
            fast = blank_field;
            out[fast] = '\0';
        }
        return fast;
    }
    const int n = std::snprintf(out, zb::result_size, "%0*.*f", static_cast<int>(width),
                                static_cast<int>(d), x);
    if (n < 0 || n > longest_text)
        return write_overflow(out);
    return static_cast<std::size_t>(n);
}

// The longest leading number as strtod reads it ("0x1A" is 26). A word it
// reads as NaN or infinity ("nan", "Nancy", "inf", "information") gives 0.0,
// for the engine refuses a non-finite result; an overflow ("1e999") keeps
// its infinity, which the engine reports. A text with no number, also after
// a sign ("-", "-.", "-FA"), is +0.0: C libraries differ in the zero's sign
// there. errno is left as it was.
namespace {

// The exact powers of ten a double holds, 10^0 to 10^22.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value strtod gives for the common texts, [blanks][sign]digits[.digits]
// with at most 15 significant digits and no exponent, written into `value`;
// false for any other text, which strtod then reads. The digits make an
// integer below 10^15 < 2^53 and the decimals a power of ten of at most
// 10^22, both exact as doubles, so their quotient is the correctly rounded
// value strtod gives. A point is read only where the locale's decimal point
// is one, as strtod reads it.
bool short_decimal(const char* text, double& value)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    std::uint64_t digits = 0;
    int significant = 0;
    int decimals = 0;
    bool any = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        any = true;
        if (digits == 0 && *p == '0') continue;
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
        if (++significant > 15) return false;
    }
    // A hexadecimal text: "0x..." and "0X...".
    if (*p == 'x' || *p == 'X') return false;
    if (*p == '.') {
        const char* point = std::localeconv()->decimal_point;
        if (point[0] != '.' || point[1] != '\0') return false;
        for (++p; *p >= '0' && *p <= '9'; ++p) {
            any = true;
            if (++decimals > 22) return false;
            if (digits == 0 && *p == '0') continue;
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
            if (++significant > 15) return false;
        }
    }
    if (!any || *p == 'e' || *p == 'E') return false;
    const double magnitude = static_cast<double>(digits) / exact_powers_of_ten[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

double number_of_text(const char* text)
{
    double fast;
    if (short_decimal(text, fast)) return fast;
    const int saved = errno;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    const bool out_of_range = errno == ERANGE;
    errno = saved;
    if (end == text || std::isnan(v) || (std::isinf(v) && !out_of_range))
        return 0.0;
    return v;
}

}  // namespace zb
