// Comparisons under an operator code, and inline-if choices.
//
// Operator codes, read as unsigned 32-bit numbers: 1 a < b, 2 a = b,
// 3 a <= b, 4 a > b, 5 a <> b, 6 a >= b, 7 always; 0 and every code above 7
// (negative SQL values among them) never hold.
#include "zbudf_internal.h"

#include <cstdint>

namespace {

// The relation of a to b given as three flags, none set when the two are
// unordered (a NaN): then only codes 5 and 7 hold.
std::int32_t holds(std::uint32_t code, bool less, bool equal, bool greater)
{
    switch (code) {
    case 1: return less;
    case 2: return equal;
    case 3: return less || equal;
    case 4: return greater;
    case 5: return !equal;
    case 6: return greater || equal;
    case 7: return 1;
    default: return 0;
    }
}

std::uint32_t code_of(std::int32_t op) { return static_cast<std::uint32_t>(op); }

bool blanks_only(const char* s)
{
    while (*s == ' ') ++s;
    return *s == '\0';
}

// -1, 0 or 1 as a orders before, with or after b, each byte compared as
// key(byte). Once either text has ended, the two are equal if nothing but
// blanks remains in both; otherwise the ended text's NUL meets the other's
// next byte like any other byte.
template <class Key>
std::int32_t order(const char* a, const char* b, Key key)
{
    for (;; ++a, ++b) {
        if ((*a == '\0' || *b == '\0') && blanks_only(a) && blanks_only(b)) return 0;
        if (*a != *b)
            return key(static_cast<unsigned char>(*a)) > key(static_cast<unsigned char>(*b)) ? 1 : -1;
    }
}

// Bytes as signed 8-bit values, so 0x80..0xFF order before 0x01..0x7F.
constexpr auto signed_byte = [](unsigned char c) -> int { return static_cast<std::int8_t>(c); };
// UTF-8 bytes as unsigned values, which orders characters by code point
// (and ASCII as signed bytes do).
constexpr auto unsigned_byte = [](unsigned char c) -> int { return c; };

}  // namespace

namespace zb {

std::int32_t compare_int(std::int32_t a, std::int32_t b, std::int32_t code)
{
    return holds(code_of(code), a < b, a == b, a > b);
}

std::int32_t compare_float(double a, double b, std::int32_t code)
{
    return holds(code_of(code), a < b, a == b, a > b);
}

std::int32_t compare_text(const char* a, const char* b, std::int32_t code, Encoding encoding)
{
    const std::int32_t o = encoding == Encoding::utf8 ? order(a, b, unsigned_byte)
                                                      : order(a, b, signed_byte);
    return holds(code_of(code), o < 0, o == 0, o > 0);
}

}  // namespace zb
