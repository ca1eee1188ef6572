// A model of UTF-8 text for the fuzz targets, written apart from the
// library's own reading of it: a text decoded into characters by their code
// points, and texts of valid UTF-8 made from the fuzzer's bytes.
//
// A character is a well-formed UTF-8 sequence, its code point computed and
// checked against the shortest form, the surrogates and U+10FFFF; a byte
// that begins none is a character of its own, with no code point.
#ifndef ZBUDF_FUZZ_UTF8_MODEL_H
#define ZBUDF_FUZZ_UTF8_MODEL_H

#include "fuzz_support.h"
#include "../support/utf8_encode.h"

#include <string>
#include <string_view>
#include <vector>

namespace zbfuzz::utf8 {

struct Character {
    std::size_t offset;
    std::size_t size;
    long code;  // -1 for a byte that begins no character
};

inline std::vector<Character> characters(std::string_view s)
{
    std::vector<Character> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        std::size_t n = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 0;
        long code = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
        for (std::size_t k = 1; k < n && n != 0; ++k) {
            const auto next = i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
            if ((next & 0xC0) != 0x80) {
                n = 0;
                break;
            }
            code = code << 6 | (next & 0x3F);
        }
        static constexpr long shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (n == 0 || code < shortest[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            n = 1;
            code = -1;
        }
        out.push_back({i, n, code});
        i += n;
    }
    return out;
}

inline bool valid(std::string_view s)
{
    for (const Character& c : characters(s))
        if (c.code < 0) return false;
    return true;
}

inline bool ascii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The UTF-8 bytes of code point c.
inline std::string encode(long c) { return zbtest::utf8_of(static_cast<char32_t>(c)); }

// A code point from the kinds of text a UTF8 database holds: ASCII, blanks,
// the characters the functions read (digits, mask characters), Latin
// accents, the Cyrillic letters S_UPPER knows and others, CJK, emoji,
// combining marks, and any code point at all.
inline long code_point(Args& a)
{
    static constexpr char mask_characters[] = "0123456789.,#~_'x-+e ";
    static constexpr long cyrillic[] = {0x430, 0x44F, 0x410, 0x42F, 0x451, 0x401, 0x454, 0x404, 0x457,
                                        0x407, 0x456, 0x406, 0x491, 0x490, 0x45E, 0x40E, 0x453, 0x452,
                                        0x459, 0x45A, 0x45C, 0x45B, 0x45F, 0x455, 0x458, 0x4E9};
    switch (a.byte() % 12) {
    case 0: return 'a' + a.byte() % 26;
    case 1: return 'A' + a.byte() % 26;
    case 2: return ' ';
    case 3: return mask_characters[a.byte() % (sizeof mask_characters - 1)];
    case 4: return 0xC0 + a.byte() % 0x40;                    // Latin-1 letters, é among them
    case 5: return 0x430 + a.byte() % 0x20;                   // а..я
    case 6: return cyrillic[a.byte() % std::size(cyrillic)];
    case 7: return 0x4E00 + a.byte() * 37 % 0x5000;           // CJK
    case 8: return 0x1F300 + a.byte() * 3 % 0x300;            // emoji
    case 9: return 0x300 + a.byte() % 0x70;                   // combining marks
    case 10: return 0x20AC;                                   // the euro sign
    default: {
        long c = static_cast<long>(a.byte()) << 16 | static_cast<long>(a.byte()) << 8 | a.byte();
        c %= 0x110000;
        if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        return c;
    }
    }
}

// Valid UTF-8 of at most n characters, none the NUL.
inline std::string text(Args& a, std::size_t n)
{
    const std::size_t count = a.empty() ? 0 : a.byte() % (n + 1);
    std::string s;
    for (std::size_t i = 0; i < count && !a.empty(); ++i) s += encode(code_point(a));
    return s;
}

// Valid UTF-8 most of the time; now and then any bytes of up to 4n (which
// the engine never passes for UTF8, but a routine must stay within them).
inline std::string any_text(Args& a, std::size_t n)
{
    if (a.byte() % 8 == 0) {
        std::string s = a.text(4 * n);
        return s.substr(0, s.find('\0'));
    }
    return text(a, n);
}

}  // namespace zbfuzz::utf8

#endif  // ZBUDF_FUZZ_UTF8_MODEL_H
