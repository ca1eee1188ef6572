// Paths as Windows writes them.
#include <windows.h>

#include <vector>

#include "windows/paths.h"

namespace zbddl {

std::string backslashes(std::string path)
{
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string full_path(const std::string& path)
{
    const std::string written = backslashes(path);
    std::vector<char> out(MAX_PATH);
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD n = GetFullPathNameA(written.c_str(), static_cast<DWORD>(out.size()), out.data(), nullptr);
        if (n == 0) return written;
        if (n < out.size()) return std::string(out.data(), n);
        out.resize(n);  // n: the size it needs, with the NUL
    }
    return written;
}

std::string program_folder()
{
    std::vector<char> name(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return ".";
        if (n < name.size()) {
            const std::string path(name.data(), n);
            const size_t slash = path.find_last_of("\\/");
            return slash == std::string::npos ? "." : path.substr(0, slash);
        }
        if (name.size() >= 32768) return ".";
        name.resize(name.size() * 2);
    }
}

std::string under(const std::string& root, const std::string& path)
{
    const std::string written = backslashes(path);
    // C:\..., \\server\share\... and \... (the drive's root) are not relative.
    const bool absolute = (written.size() >= 2 && written[1] == ':') || written.rfind('\\', 0) == 0;
    return full_path(absolute ? written : join(root, written));
}

std::string join(const std::string& dir, const std::string& name)
{
    if (dir.empty()) return name;
    const char last = dir.back();
    return last == '\\' || last == '/' ? dir + name : dir + "\\" + name;
}

}  // namespace zbddl
