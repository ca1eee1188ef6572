// A server's configuration file read whole as Windows gives it: a folder or
// another file that is no regular one refused by its attributes before it is
// opened, and a file longer than conf_file_limit refused by its size, so
// that no path the check is given makes it read without end.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "findings/findings.h"

namespace zbddl {

std::optional<std::string> read_conf_file(const std::string& path, std::string& why)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        why = std::filesystem::is_directory(status) ? "a folder, not a file" : "not a regular file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    if (std::filesystem::file_size(path, ec) > conf_file_limit && !ec) {
        why = "longer than 1 MB";
        return std::nullopt;
    }
    // Read no further than the limit even if the file grew since its size
    // was taken.
    std::string text(conf_file_limit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > conf_file_limit) {
        why = "longer than 1 MB";
        return std::nullopt;
    }
    if (in.bad()) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    return text;
}

}  // namespace zbddl
