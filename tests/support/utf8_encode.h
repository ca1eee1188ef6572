// The UTF-8 bytes of a code point, for tests that build texts character by
// character; requires 0 <= c <= 0x10FFFF.
#ifndef ZBUDF_TESTS_SUPPORT_UTF8_ENCODE_H
#define ZBUDF_TESTS_SUPPORT_UTF8_ENCODE_H

#include <string>

namespace zbtest {

inline std::string utf8_of(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

}  // namespace zbtest

#endif  // ZBUDF_TESTS_SUPPORT_UTF8_ENCODE_H
