// Paths as the server resolves them: relative to its root, links followed.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "check/findings.h"

namespace zbddl {

std::string canonical(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(path, ec);
    return ec ? std::filesystem::path(path).lexically_normal().string() : p.string();
}

bool missing(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::string install_fix(const std::string& path)
{
    // The package's files as dpkg lists them, one absolute path a line; the
    // command is fixed, the path is only looked for in its answer.
    std::string listed = "\n";
    if (FILE* p = popen("dpkg-query -L zbudf 2>/dev/null", "r")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0 && listed.size() < conf_file_limit)
            listed.append(buffer, n);
        pclose(p);
    }
    for (const std::string& name : {path, canonical(path)})
        if (listed.find("\n" + name + "\n") != std::string::npos)
            return "reinstall the package: apt-get install --reinstall zbudf";
    return "install it from the build it came from: cmake --install BUILD_DIR";
}

std::string absolute_under(const std::string& root, std::string_view path)
{
    std::filesystem::path p{std::string(path)};
    if (p.is_relative()) p = std::filesystem::path(root) / p;
    return canonical(p.string());
}

}  // namespace zbddl
