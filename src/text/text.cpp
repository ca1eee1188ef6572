// String functions over single-byte, NUL-terminated text in the server's own
// argument buffers. Nothing is allocated: a text result is an address inside
// the argument, which may have been shortened or changed in place. A blank is
// the byte 0x20 only. Every walk stops at the text's NUL; no integer argument
// is used as an index before it has been checked against the text's length.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char blank = ' ';

}  // namespace

namespace zb {

// A text of exactly one blank counts as empty; two blanks count as 2.
std::int32_t text_length(const char* text)
{
    if (std::strcmp(text, " ") == 0) return 0;
    return static_cast<std::int32_t>(std::strlen(text));
}

char* trim_left(char* text)
{
    while (*text == blank) ++text;
    return text;
}

char* trim_right(char* text)
{
    std::size_t n = std::strlen(text);
    if (n == 0) return text;
    while (n > 0 && text[n - 1] == blank) --n;
    text[n] = '\0';
    return text;
}

char* trim_both(char* text) { return trim_right(trim_left(text)); }

// Bytes start .. start + length - 1, counted from 1, of those the text has.
// Positions before 1 count toward the length but yield nothing; a negative
// length, a start past the byte after the end, or a range that ends before
// byte 1 gives the empty text at the argument's own NUL.
char* substring(char* text, std::int32_t start, std::int32_t length)
{
    const std::int64_t n = static_cast<std::int64_t>(std::strlen(text));
    const std::int64_t first = std::max<std::int64_t>(start, 1);
    // In 64 bits start + length cannot wrap.
    const std::int64_t stop = std::min<std::int64_t>(std::int64_t{start} + length, n + 1);
    if (stop < first) return text + n;  // also a negative length or first > n + 1
    // Here 1 <= first <= stop <= n + 1.
    if (stop <= n) text[stop - 1] = '\0';
    return text + (first - 1);
}

// 1-based position of the first occurrence; 1 for an empty pattern.
std::int32_t position_of(const char* text, const char* pattern)
{
    const char* found = std::strstr(text, pattern);
    return found == nullptr ? 0 : static_cast<std::int32_t>(found - text + 1);
}

// Latin a..z and the Windows-1251 Cyrillic and Ukrainian lower-case letters
// become their capitals; every other byte stays as it is.
char* upper_1251(char* text)
{
    static constexpr std::array<unsigned char, 256> upper = [] {
        std::array<unsigned char, 256> t{};
        for (unsigned b = 0; b < 256; ++b) t[b] = static_cast<unsigned char>(b);
        for (unsigned b = 'a'; b <= 'z'; ++b) t[b] = static_cast<unsigned char>(b - 0x20);
        for (unsigned b = 0xE0; b <= 0xFF; ++b) t[b] = static_cast<unsigned char>(b - 0x20);  // а..я
        t[0xB8] = 0xA8;  // ё
        t[0xBA] = 0xAA;  // є
        t[0xBF] = 0xAF;  // ї
        t[0xB3] = 0xB2;  // і
        t[0xB4] = 0xA5;  // ґ
        return t;
    }();
    for (char* p = text; *p != '\0'; ++p)
        *p = static_cast<char>(upper[static_cast<unsigned char>(*p)]);
    return text;
}

// 0 when the text opens with two digits 0, otherwise 1.
std::int32_t external_ref(const char* text)
{
    return text[0] == '0' && text[1] == '0' ? 0 : 1;
}

}  // namespace zb

extern "C" {

using zb::text_or_empty;
using zb::value_or_zero;

// The in-place functions answer SQL NULL for a null text: there is no
// buffer to return an address in.

int32_t ZB_length(const char* text) { return zb::text_length(text_or_empty(text)); }

char* ZB_ltrim(char* text) { return text != nullptr ? zb::trim_left(text) : nullptr; }

char* ZB_rtrim(char* text) { return text != nullptr ? zb::trim_right(text) : nullptr; }

char* ZB_trim(char* text) { return text != nullptr ? zb::trim_both(text) : nullptr; }

char* ZB_substr(char* text, const int32_t* start, const int32_t* length)
{
    if (text == nullptr)
        return nullptr;
    return zb::substring(text, value_or_zero(start), value_or_zero(length));
}

int32_t ZB_instr(const char* text, const char* pattern)
{
    return zb::position_of(text_or_empty(text), text_or_empty(pattern));
}

char* ZB_s_upper(char* text) { return text != nullptr ? zb::upper_1251(text) : nullptr; }

int32_t ZB_externalref(const char* text) { return zb::external_ref(text_or_empty(text)); }

}  // extern "C"
