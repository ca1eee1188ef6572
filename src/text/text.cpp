// String functions over NUL-terminated text in the caller's own argument
// buffers, in bytes (the legacy module; the external routines' text in any
// character set but UTF8) or in UTF-8, where lengths and positions count
// characters (zbudf_internal.h, Characters). Nothing is allocated: a text
// result is an address inside the argument, which may have been shortened or
// changed in place, always at a character's boundary. A blank is the byte
// 0x20 only, in UTF-8 the character U+0020, so the trims are the same for
// both. Every walk stops at the text's NUL; no integer argument is used as
// an index before it has been checked against the text's length.
#include "zbudf_internal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

using zb::Encoding;

constexpr char blank = ' ';

// The one letter table: the capital of every Windows-1251 byte. Latin a..z
// and the Cyrillic letters а..я, ё, є, ї, і and ґ have one; every other byte
// maps to itself.
constexpr std::array<unsigned char, 256> upper_1251_bytes = [] {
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

// The code page: the Unicode code point of each Windows-1251 byte 0x80..0xFF
// (0 for 0x98, which has none); the bytes below 0x80 are ASCII.
constexpr char16_t windows_1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// The same letters in Unicode, taken from the letter table through the code
// page: the capital of each code point U+0400..U+04FF (the Cyrillic block,
// whose characters are the two-byte UTF-8 sequences led by D0..D3). Every
// letter of the table lies in that block, so a capital takes the bytes of
// its small letter; the build fails if one did not.
constexpr unsigned cyrillic_first = 0x400;
constexpr std::array<char16_t, 256> upper_cyrillic = [] {
    std::array<char16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) t[i] = static_cast<char16_t>(cyrillic_first + i);
    for (unsigned b = 0x80; b < 0x100; ++b) {
        if (upper_1251_bytes[b] == b) continue;
        const unsigned small = windows_1251[b - 0x80];
        const unsigned capital = windows_1251[upper_1251_bytes[b] - 0x80];
        if (small - cyrillic_first >= 256 || capital - cyrillic_first >= 256)
            throw "a letter of the table lies outside U+0400..U+04FF";
        t[small - cyrillic_first] = static_cast<char16_t>(capital);
    }
    return t;
}();

// The same capitals as the UTF-8 bytes they take, by the small letter's
// two bytes: ((lead - D0) << 6) | (second & 3F) for leads D0..D3.
constexpr std::array<std::array<unsigned char, 2>, 256> upper_cyrillic_bytes = [] {
    std::array<std::array<unsigned char, 2>, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned capital = upper_cyrillic[i];
        t[i] = {static_cast<unsigned char>(0xC0 | (capital >> 6)),
                static_cast<unsigned char>(0x80 | (capital & 0x3F))};
    }
    return t;
}();

// ASCII through the byte table and the two-byte characters led by D0..D3
// through the Cyrillic one, directly; every other character by the general
// rule, and left as it is.
void upper_utf8(char* text)
{
    auto* p = reinterpret_cast<unsigned char*>(text);
    for (;;) {
        const unsigned lead = p[0];
        if (lead - 0xD0u < 4u && (p[1] & 0xC0u) == 0x80u) {
            std::memcpy(p, upper_cyrillic_bytes[((lead - 0xD0u) << 6) | (p[1] & 0x3Fu)].data(), 2);
            p += 2;
        } else if (lead < 0x80) {
            if (lead == 0) return;
            *p++ = upper_1251_bytes[lead];
        } else {
            p += zb::character_size(reinterpret_cast<char*>(p), Encoding::utf8);
        }
    }
}

// Whether the `length` bytes at `at` end where a character of the text ends.
bool ends_a_character(const char* at, std::size_t length)
{
    std::size_t walked = 0;
    while (walked < length) walked += zb::utf8_character_size(at + walked);
    return walked == length;
}

// The 1-based position in characters of the first occurrence of the pattern
// that begins and ends on characters of the text; `found` is its first
// occurrence in bytes, or null. Only a pattern that is no valid UTF-8 can
// match inside a character, and it is searched for again past it.
std::int32_t utf8_position(const char* text, const char* pattern, const char* found)
{
    const std::size_t length = std::strlen(pattern);
    const char* p = text;
    std::int32_t position = 1;
    while (found != nullptr) {
        while (p < found) {
            p += zb::utf8_character_size(p);
            ++position;
        }
        if (p == found) {
            if (ends_a_character(found, length)) return position;
            p += zb::utf8_character_size(p);
            ++position;
        }
        found = std::strstr(p, pattern);  // p lies on a character, at or before the NUL
    }
    return 0;
}

}  // namespace

namespace zb {

std::int32_t text_length(const char* text, Encoding encoding)
{
    if (std::strcmp(text, " ") == 0) return 0;
    return static_cast<std::int32_t>(character_count(text, encoding));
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

// Characters start .. start + length - 1, counted from 1, of those the text
// has. Positions before 1 count toward the length but yield nothing; a
// negative length, a start past the character after the end, or a range
// that ends before character 1 gives the empty text at the argument's own
// NUL.
char* substring(char* text, std::int32_t start, std::int32_t length, Encoding encoding)
{
    const auto n = static_cast<std::int64_t>(character_count(text, encoding));
    const std::int64_t first = std::max<std::int64_t>(start, 1);
    // In 64 bits start + length cannot wrap.
    const std::int64_t stop = std::min<std::int64_t>(std::int64_t{start} + length, n + 1);
    if (stop < first)  // also a negative length or first > n + 1
        return skip_characters(text, static_cast<std::size_t>(n), encoding);
    // Here 1 <= first <= stop <= n + 1.
    char* begin = skip_characters(text, static_cast<std::size_t>(first - 1), encoding);
    if (stop <= n) *skip_characters(begin, static_cast<std::size_t>(stop - first), encoding) = '\0';
    return begin;
}

std::int32_t position_of(const char* text, const char* pattern, Encoding encoding)
{
    const char* found = std::strstr(text, pattern);
    if (encoding == Encoding::utf8) return utf8_position(text, pattern, found);
    return found == nullptr ? 0 : static_cast<std::int32_t>(found - text + 1);
}

char* upper_1251(char* text, Encoding encoding)
{
    if (encoding == Encoding::utf8) {
        upper_utf8(text);
        return text;
    }
    for (char* p = text; *p != '\0'; ++p)
        *p = static_cast<char>(upper_1251_bytes[static_cast<unsigned char>(*p)]);
    return text;
}

// 0 when the text opens with two digits 0, otherwise 1.
std::int32_t external_ref(const char* text)
{
    return text[0] == '0' && text[1] == '0' ? 0 : 1;
}

}  // namespace zb
