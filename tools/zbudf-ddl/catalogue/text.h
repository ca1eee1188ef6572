// Text helpers of the catalogue reader, which the configuration reader of
// the server check uses as well: ASCII case and blanks only, as in the
// catalogue's texts and Firebird's configuration files.
#ifndef ZBUDF_DDL_TEXT_H
#define ZBUDF_DDL_TEXT_H

#include <cctype>
#include <string>
#include <string_view>

namespace zbddl {

inline std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

inline std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace zbddl

#endif  // ZBUDF_DDL_TEXT_H
