// Fixed numeric text: NUM_TO_STR writes a number with as few of six decimals
// as it needs and refuses one that does not fit 18 characters; FORMAT writes
// a number zero-padded to a number of integer and decimal digits; STR_TO_NUM
// reads a number. Both writers answer a text that cannot fit with ten
// asterisks, so no conversion ever runs past the 256-byte result.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char overflow_text[] = "**********";
constexpr int longest_text = static_cast<int>(zb::result_size) - 1;

std::size_t write_overflow(char* out)
{
    std::memcpy(out, overflow_text, sizeof overflow_text);
    return sizeof overflow_text - 1;
}

}  // namespace

namespace zb {

// NUM_TO_STR into `out` (result_size bytes).
std::size_t write_num_to_str(double x, char* out)
{
    constexpr int limit = 18;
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
    const int n = std::snprintf(out, zb::result_size, "%0*.*f", static_cast<int>(width),
                                static_cast<int>(d), x);
    if (n < 0 || n > longest_text)
        return write_overflow(out);
    return static_cast<std::size_t>(n);
}

double number_of_text(const char* text) { return std::atof(text); }

}  // namespace zb

extern "C" {

using zb::value_or_zero;

char* ZB_num_to_str(const double* value)
{
    char* out = zb::alloc_result();
    if (out != nullptr)
        zb::write_num_to_str(value_or_zero(value), out);
    return out;
}

char* ZB_format(const double* value, const int32_t* width, const int32_t* decimals)
{
    char* out = zb::alloc_result();
    if (out != nullptr)
        zb::write_format(value_or_zero(value), value_or_zero(width), value_or_zero(decimals), out);
    return out;
}

double ZB_str_to_num(const char* text) { return zb::number_of_text(zb::text_or_empty(text)); }

}  // extern "C"
