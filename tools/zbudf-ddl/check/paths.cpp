// Paths as the server resolves them: relative to its root, links followed.
#include <filesystem>

#include "check/findings.h"

namespace zbddl {

std::string canonical(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(path, ec);
    return ec ? std::filesystem::path(path).lexically_normal().string() : p.string();
}

std::string absolute_under(const std::string& root, std::string_view path)
{
    std::filesystem::path p{std::string(path)};
    if (p.is_relative()) p = std::filesystem::path(root) / p;
    return canonical(p.string());
}

}  // namespace zbddl
