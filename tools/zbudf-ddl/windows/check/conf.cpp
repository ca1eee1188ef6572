// The folders of plugins.conf in a server's root as the server reads them,
// and the file system as Windows sees it (names in any case).
#include <windows.h>

#include "catalogue/text.h"
#include "windows/check/findings.h"
#include "windows/paths.h"

namespace zbddl {

std::optional<std::vector<std::string>> udr_folders(const std::string& plugins_conf, const std::string& root,
                                                    std::string& why)
{
    auto folders = udr_config_paths(
        plugins_conf, {{"$(dir_plugins)", join(root, "plugins")}, {"$(root)", root}}, why);
    if (folders)
        for (std::string& f : *folders) f = under(root, f);
    return folders;
}

bool is_file(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool is_folder(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool same_path(const std::string& a, const std::string& b)
{
    std::string x = upper(full_path(a)), y = upper(full_path(b));
    while (x.size() > 3 && x.back() == '\\') x.pop_back();
    while (y.size() > 3 && y.back() == '\\') y.pop_back();
    return x == y;
}

}  // namespace zbddl
