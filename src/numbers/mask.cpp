// FORMATFLOAT: a number as display text under a short mask.
//
// Mask: integer part, then '.' or ',' and the fraction part, then an optional
// tail '~' D G Z. A '0' in the integer part counts a digit to pad to; in the
// fraction part a '0' is a decimal always shown and a '#' one dropped when it
// is a trailing zero. A ',' anywhere before the tail switches grouping on (in
// the integer part it also starts the fraction). D is the decimal separator,
// G the group separator ('x' switches grouping off), Z the text for a zero
// value: one byte, or several between apostrophes; '_' keeps the default
// ('.', blank, no zero text). "#,##0.00" is five decimals, three of them
// always shown, grouped: 1234.5 gives "1 234.500".
//
// The value is rounded by round_by_text, written zero-padded with "%0*.*f",
// trimmed of optional zeros, given its separators and grouped in place. A
// text that cannot fit the 256-byte result is answered with ten asterisks.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr char overflow_text[] = "**********";
constexpr int longest_text = static_cast<int>(zb::result_size) - 1;

struct mask_settings {
    std::int32_t integer_zeros = 0;
    std::int32_t decimals = 0;
    std::int32_t mandatory = 0;
    bool grouping = false;
    char decimal_separator = '.';
    char group_separator = ' ';
    char zero_text[64] = {};
    int zero_length = 0;  // [0, 63]
};

// Counts past the longest text cannot change the answer (it no longer fits);
// stopping there keeps a mask of any length from overflowing a counter.
void count(std::int32_t& n)
{
    constexpr std::int32_t enough = 2 * longest_text;
    if (n < enough)
        ++n;
}

mask_settings read_mask(const char* mask)
{
    mask_settings m;
    int state = 0;
    for (const char* p = mask; *p != '\0' && state != 6; ++p) {
        const char c = *p;
        switch (state) {
        case 0:  // integer part
            if (c == '.') {
                state = 1;
            } else if (c == ',') {
                m.grouping = true;
                state = 1;
            } else if (c == '0') {
                count(m.integer_zeros);
            } else if (c == '~') {
                state = 2;
            }
            break;
        case 1:  // fraction part
            if (c == '~') {
                state = 2;
            } else if (c == ',') {
                m.grouping = true;
            } else if (c == '0') {
                count(m.decimals);
                count(m.mandatory);
            } else if (c == '#') {
                count(m.decimals);
            }
            break;
        case 2:  // decimal separator
            if (c != '_')
                m.decimal_separator = c;
            state = 3;
            break;
        case 3:  // group separator
            if (c != '_')
                m.group_separator = c;
            state = 4;
            break;
        case 4:  // zero text
            if (c == '\'') {
                state = 5;
            } else {
                if (c != '_') {
                    m.zero_text[0] = c;
                    m.zero_length = 1;
                }
                state = 6;
            }
            break;
        case 5:  // quoted zero text; a mask from SQL holds at most 60 bytes
            if (c == '\'') {
                state = 6;
            } else if (m.zero_length < static_cast<int>(sizeof m.zero_text) - 1) {
                m.zero_text[m.zero_length++] = c;
            }
            break;
        }
    }
    return m;
}

void write_overflow(char* out) { std::memcpy(out, overflow_text, sizeof overflow_text); }

// Writes the formatted value into `out` (result_size bytes).
void format_by_mask(const mask_settings& m, double value, char* out)
{
    const double r = zb::round_by_text(value, m.decimals);
    if (std::fabs(r) < 1e-7 && m.zero_length > 0) {
        std::memcpy(out, m.zero_text, static_cast<std::size_t>(m.zero_length) + 1);
        return;
    }

    const std::int32_t integer_zeros = m.integer_zeros == 0 ? 1 : m.integer_zeros;
    const std::int32_t width = m.decimals + integer_zeros + (m.decimals != 0 ? 1 : 0);  // [1, 1021]
    if (width > longest_text) {
        write_overflow(out);
        return;
    }
    int length = std::snprintf(out, zb::result_size, "%0*.*f", static_cast<int>(width),
                               static_cast<int>(m.decimals), r);
    if (length < 0 || length > longest_text) {
        write_overflow(out);
        return;
    }

    // Optional zeros: clear trailing '0's down to the last mandatory decimal
    // (or the point), and the point when no decimal is left. Texts that are
    // not numbers ("inf", "nan") hold no '0' and are left as they are.
    std::int32_t shown = m.decimals;
    if (m.decimals != m.mandatory) {
        const int last_kept = length - 1 - (m.decimals - m.mandatory);
        int i = length - 1;
        while (i > last_kept && i >= 0 && out[i] == '0') {
            out[i] = '\0';
            --shown;
            --i;
        }
        length = i + 1;
        if (i >= 0 && out[i] == '.') {
            out[i] = '\0';
            length = i;
        }
    }

    const bool grouping = m.grouping && m.group_separator != 'x';

    char* point = static_cast<char*>(std::memchr(out, '.', static_cast<std::size_t>(length)));
    if (point != nullptr && (grouping || (m.decimal_separator != '.' && shown > 0)))
        *point = m.decimal_separator;
    if (!grouping)
        return;

    // A separator before every third position counted leftward from the
    // decimal separator (or the end), never in front of the first digit:
    // a leading minus sign is passed over, -123456 gives "-123 456".
    const int start = point != nullptr ? static_cast<int>(point - out) : length;
    const int lowest = out[0] == '-' ? 2 : 1;
    const int visited = start >= lowest ? start - lowest + 1 : 0;
    const int separators = visited > 0 ? (visited - 1) / 3 : 0;
    if (length + separators > longest_text) {
        write_overflow(out);
        return;
    }
    int counter = 0;
    for (int pos = start; pos >= lowest; --pos) {
        if (counter == 3) {
            std::memmove(out + pos + 1, out + pos, static_cast<std::size_t>(length - pos) + 1);
            out[pos] = m.group_separator;
            ++length;
            counter = 1;
        } else {
            ++counter;
        }
    }
}

}  // namespace

namespace zb {

std::size_t write_formatfloat(const char* mask, double x, char* out)
{
    format_by_mask(read_mask(mask), x, out);
    return std::strlen(out);
}

}  // namespace zb

extern "C" {

char* ZB_formatfloat(const char* mask, const double* value)
{
    char* out = zb::alloc_result();
    if (out != nullptr)
        zb::write_formatfloat(zb::text_or_empty(mask), zb::value_or_zero(value), out);
    return out;
}

}  // extern "C"
