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
// The value is rounded by round_by_text, written zero-padded as "%0*.*f"
// writes it, trimmed of optional zeros, given its separators and grouped. A
// text that cannot fit the 256-byte result is answered with ten asterisks.
#include "zbudf.h"
#include "zbudf_internal.h"

#include "fixed_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct MaskSettings {
    std::int32_t integer_zeros = 0;
    std::int32_t decimals = 0;
    std::int32_t mandatory = 0;
    bool grouping = false;
    char decimal_separator = '.';
    char group_separator = ' ';
    // The zero text lies inside the mask: its first byte and its length,
    // counted up to one past what a result holds.
    const char* zero_text = nullptr;
    std::size_t zero_length = 0;  // [0, result_size]
};

// Counts stop at twice the longest text, beyond which they cannot change the
// answer, so that a mask of any length cannot overflow them.
void count(std::int32_t& n)
{
    constexpr std::int32_t enough = 2 * zb::longest_text;
    if (n < enough)
        ++n;
}

// The part of the mask the reader is in.
enum class MaskPart {
    integer,
    fraction,
    decimal_separator,
    group_separator,
    zero_text,
    quoted_zero_text,  // of any length in bytes (a CSTRING(60) mask holds up
                       // to 240 bytes in a UTF8 database)
    done,
};

MaskSettings read_mask(const char* mask)
{
    MaskSettings m;
    MaskPart part = MaskPart::integer;
    for (const char* p = mask; *p != '\0' && part != MaskPart::done; ++p) {
        const char c = *p;
        switch (part) {
        case MaskPart::integer:
            if (c == '.') {
                part = MaskPart::fraction;
            } else if (c == ',') {
                m.grouping = true;
                part = MaskPart::fraction;
            } else if (c == '0') {
                count(m.integer_zeros);
            } else if (c == '~') {
                part = MaskPart::decimal_separator;
            }
            break;
        case MaskPart::fraction:
            if (c == '~') {
                part = MaskPart::decimal_separator;
            } else if (c == ',') {
                m.grouping = true;
            } else if (c == '0') {
                count(m.decimals);
                count(m.mandatory);
            } else if (c == '#') {
                count(m.decimals);
            }
            break;
        case MaskPart::decimal_separator:
            if (c != '_')
                m.decimal_separator = c;
            part = MaskPart::group_separator;
            break;
        case MaskPart::group_separator:
            if (c != '_')
                m.group_separator = c;
            part = MaskPart::zero_text;
            break;
        case MaskPart::zero_text:
            if (c == '\'') {
                m.zero_text = p + 1;
                part = MaskPart::quoted_zero_text;
            } else {
                if (c != '_') {
                    m.zero_text = p;
                    m.zero_length = 1;
                }
                part = MaskPart::done;
            }
            break;
        case MaskPart::quoted_zero_text:
            if (c == '\'') {
                part = MaskPart::done;
            } else if (m.zero_length < zb::result_size) {
                ++m.zero_length;
            }
            break;
        case MaskPart::done:
            break;
        }
    }
    return m;
}

// Writes the formatted value into `out` (result_size bytes).
void format_by_mask(const MaskSettings& m, double value, char* out)
{
    const double r = zb::round_by_text(value, m.decimals);
    if (std::fabs(r) < 1e-7 && m.zero_length > 0) {
        // Kept whole up to the 255 bytes a result holds: a cut one could end
        // inside a multi-byte letter.
        if (m.zero_length > static_cast<std::size_t>(zb::longest_text)) {
            zb::write_overflow(out);
            return;
        }
        std::memcpy(out, m.zero_text, m.zero_length);
        out[m.zero_length] = '\0';
        return;
    }

    const std::int32_t integer_zeros = m.integer_zeros == 0 ? 1 : m.integer_zeros;
    const std::int32_t width = m.decimals + integer_zeros + (m.decimals != 0 ? 1 : 0);  // [1, 1021]
    if (width > zb::longest_text) {
        zb::write_overflow(out);
        return;
    }

    // The padded text first goes to scratch space: dropping optional zeros
    // may bring a text of over 255 bytes back into the result. Its longest
    // is a sign, 309 digits, the point and 253 decimals.
    char text[640];
    int length = static_cast<int>(zb::fixed::write(r, m.decimals, width, text, sizeof text - 1));
    if (length == 0)  // infinite, or beyond the exact integer path
        length = std::snprintf(text, sizeof text, "%0*.*f", static_cast<int>(width),
                               static_cast<int>(m.decimals), r);
    if (length < 0 || length >= static_cast<int>(sizeof text)) {
        zb::write_overflow(out);
        return;
    }

    // Optional zeros: drop trailing '0's down to the last mandatory decimal
    // (or the point), and the point when no decimal is left. Texts that are
    // not numbers ("inf", "nan") hold no '0' and are left as they are.
    std::int32_t shown = m.decimals;
    if (m.decimals != m.mandatory) {
        const int last_kept = length - 1 - (m.decimals - m.mandatory);
        int i = length - 1;
        while (i > last_kept && i >= 0 && text[i] == '0') {
            --shown;
            --i;
        }
        length = i + 1;
        if (i >= 0 && text[i] == '.')
            length = i;
        text[length] = '\0';
    }

    const bool grouping = m.grouping && m.group_separator != 'x';

    char* point = static_cast<char*>(std::memchr(text, '.', static_cast<std::size_t>(length)));
    if (point != nullptr && (grouping || (m.decimal_separator != '.' && shown > 0)))
        *point = m.decimal_separator;

    // Grouping: a separator before every third digit counted leftward from
    // the decimal separator (or the end), never before the first digit:
    // -123456 gives "-123 456".
    const int start = point != nullptr ? static_cast<int>(point - text) : length;
    const int lowest = text[0] == '-' ? 2 : 1;
    const int separators = grouping && start > lowest ? (start - lowest) / 3 : 0;
    if (length + separators > zb::longest_text) {
        zb::write_overflow(out);
        return;
    }
    if (separators == 0) {
        std::memcpy(out, text, static_cast<std::size_t>(length) + 1);
        return;
    }
    const int first_mark = start - 3 * separators;  // >= lowest
    std::memcpy(out, text, static_cast<std::size_t>(first_mark));
    char* o = out + first_mark;
    for (int pos = first_mark; pos < start; pos += 3) {
        *o++ = m.group_separator;
        std::memcpy(o, text + pos, 3);
        o += 3;
    }
    std::memcpy(o, text + start, static_cast<std::size_t>(length - start) + 1);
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
