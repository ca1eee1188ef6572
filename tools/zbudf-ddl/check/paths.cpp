// Paths as the server resolves them: relative to its root, links followed.
#include <filesystem>
#include <optional>

#include "check/findings.h"

namespace zbddl {

std::string canonical(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(path, ec);
    return ec ? std::filesystem::path(path).lexically_normal().string() : p.string();
}

std::string install_fix(const std::string& path)
{
    // dpkg's list of the package's files, one absolute path a line.
    std::string why;
    if (const std::optional<std::string> listed = read_conf_file("/var/lib/dpkg/info/zbudf.list", why)) {
        for (const std::string& name : {path, canonical(path)}) {
            const std::string line = "\n" + name + "\n";
            if (("\n" + *listed).find(line) != std::string::npos)
                return "reinstall the package: apt-get install --reinstall zbudf";
        }
    }
    return "install it from the build it came from: cmake --install BUILD_DIR";
}

std::string absolute_under(const std::string& root, std::string_view path)
{
    std::filesystem::path p{std::string(path)};
    if (p.is_relative()) p = std::filesystem::path(root) / p;
    return canonical(p.string());
}

}  // namespace zbddl
