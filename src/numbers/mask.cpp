// FORMATFLOAT: a number as display text under a short mask.
//
// Mask: integer part, then '.' or ',' and the fraction part, then an optional
// tail '~' D G Z. A '0' in the integer part counts a digit to pad to; in the
// fraction part a '0' is a decimal always shown and a '#' one dropped when it
// is a trailing zero. A ',' anywhere before the tail switches grouping on (in
// the integer part it also starts the fraction). D is the decimal separator,
// G the group separator ('x' switches grouping off), Z the text for a zero
// value: one character, or several between apostrophes; '_' keeps the
// default ('.', blank, no zero text). A character is a byte, or in a UTF-8
// mask a UTF-8 character of up to 4 bytes. "#,##0.00" is five decimals, three of them
// always shown, grouped: 1234.5 gives "1 234.500".
//
// The value is rounded by round_by_text, written zero-padded as "%0*.*f"
// writes it, trimmed of optional zeros, given its separators and grouped. A
// text that cannot fit the 256-byte result is answered with ten asterisks.
#include "zbudf_internal.h"

#include "fixed_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// A separator: one character of the mask.
struct Separator {
    char bytes[4];
    std::uint8_t size;  // [1, 4]
    bool is(char c) const { return size == 1 && bytes[0] == c; }
};

struct MaskSettings {
    std::int32_t integer_zeros = 0;
    std::int32_t decimals = 0;
    std::int32_t mandatory = 0;
    bool grouping = false;
    Separator decimal_separator{{'.'}, 1};
    Separator group_separator{{' '}, 1};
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

// The character of `size` bytes at p as a separator.
Separator separator_at(const char* p, std::size_t size)
{
    Separator s{{p[0]}, static_cast<std::uint8_t>(size)};
    if (size > 1) std::memcpy(s.bytes + 1, p + 1, size - 1);
    return s;
}

MaskSettings read_mask(const char* mask, zb::Encoding encoding)
{
    MaskSettings m;
    MaskPart part = MaskPart::integer;
    // The loop steps a byte; a character of several bytes is only read
    // where the mask takes a character, and is stepped over there. Its
    // other bytes are 0x80 and above, which no part of the mask reads.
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
        case MaskPart::decimal_separator: {
            const std::size_t size = zb::character_size(p, encoding);
            if (c != '_')
                m.decimal_separator = separator_at(p, size);
            p += size - 1;
            part = MaskPart::group_separator;
            break;
        }
        case MaskPart::group_separator: {
            const std::size_t size = zb::character_size(p, encoding);
            if (c != '_')
                m.group_separator = separator_at(p, size);
            p += size - 1;
            part = MaskPart::zero_text;
            break;
        }
        case MaskPart::zero_text:
            if (c == '\'') {
                m.zero_text = p + 1;
                part = MaskPart::quoted_zero_text;
            } else {
                if (c != '_') {
                    m.zero_text = p;
                    m.zero_length = zb::character_size(p, encoding);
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

// Writes a separator at o and moves o past it.
void put_separator(char*& o, const Separator& s)
{
    o[0] = s.bytes[0];
    if (s.size > 1) std::memcpy(o + 1, s.bytes + 1, s.size - 1u);
    o += s.size;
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

    const bool grouping = m.grouping && !m.group_separator.is('x');

    // The point becomes the mask's decimal separator where grouping is on
    // or decimals are shown, and stays a point otherwise.
    char* point = static_cast<char*>(std::memchr(text, '.', static_cast<std::size_t>(length)));
    const bool replaced = point != nullptr && (grouping || (!m.decimal_separator.is('.') && shown > 0));
    const int widening = replaced ? m.decimal_separator.size - 1 : 0;  // [0, 3]

    // Grouping: a separator before every third digit counted leftward from
    // the decimal separator (or the end), never before the first digit:
    // -123456 gives "-123 456".
    const int start = point != nullptr ? static_cast<int>(point - text) : length;
    const int lowest = text[0] == '-' ? 2 : 1;
    const int separators = grouping && start > lowest ? (start - lowest) / 3 : 0;
    if (length + widening + separators * m.group_separator.size > zb::longest_text) {
        zb::write_overflow(out);
        return;
    }
    if (replaced) {
        // In the point's place; a wider separator moves the decimals and the
        // NUL to the right, within the 255 bytes checked above.
        char* p = point;
        if (widening > 0)
            std::memmove(point + 1 + widening, point + 1, static_cast<std::size_t>(length - start));
        put_separator(p, m.decimal_separator);
    }
    const int end = length + widening;  // the NUL
    if (separators == 0) {
        std::memcpy(out, text, static_cast<std::size_t>(end) + 1);
        return;
    }
    const int first_mark = start - 3 * separators;  // >= lowest
    std::memcpy(out, text, static_cast<std::size_t>(first_mark));
    char* o = out + first_mark;
    for (int pos = first_mark; pos < start; pos += 3) {
        put_separator(o, m.group_separator);
        std::memcpy(o, text + pos, 3);
        o += 3;
    }
    std::memcpy(o, text + start, static_cast<std::size_t>(end - start) + 1);
}

}  // namespace

namespace zb {

std::size_t write_formatfloat(const char* mask, double x, char* out, Encoding encoding)
{
    format_by_mask(read_mask(mask, encoding), x, out);
    return std::strlen(out);
}

}  // namespace zb
