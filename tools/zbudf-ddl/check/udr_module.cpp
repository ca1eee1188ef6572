// The UDR module against the path of the UDR engine's UDR_config block in
// plugins.conf: EXTERNAL NAME 'zbUdr!...' loads libzbUdr.so from there, as
// the server's user.
#include <filesystem>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "catalogue/text.h"
#include "check/findings.h"

namespace zbddl {

namespace {

constexpr const char udr_module_file[] = "libzbUdr.so";

// The directories of the UDR engine's UDR_config block in plugins.conf.
std::optional<std::vector<std::string>> udr_paths(const std::string& plugins_conf,
                                                  const std::string& root,
                                                  const std::string& plugins_dir,
                                                  std::string& why)
{
    const std::optional<std::string> text = read_conf_file(plugins_conf, why);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::vector<std::string> paths;
    bool in_block = false, seen = false;
    std::string raw;
    while (std::getline(in, raw)) {
        std::string_view line = trim(std::string_view(raw).substr(0, raw.find('#')));
        std::string u = upper(line);
        if (!in_block) {
            size_t eq = u.find('=');
            if (eq != std::string::npos && trim(std::string_view(u).substr(0, eq)) == "CONFIG" &&
                trim(std::string_view(u).substr(eq + 1)).substr(0, 10) == "UDR_CONFIG") {
                in_block = seen = true;
            }
            continue;
        }
        if (line.find('}') != std::string_view::npos) in_block = false;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos || upper(trim(line.substr(0, eq))).find("PATH") == std::string::npos)
            continue;
        std::string value(trim(line.substr(eq + 1, line.find('}') == std::string_view::npos
                                                       ? std::string_view::npos
                                                       : line.find('}') - eq - 1)));
        for (const auto& [macro, dir] : {std::pair<std::string, std::string>{"$(dir_plugins)", plugins_dir},
                                         {"$(root)", root}}) {
            size_t at = value.find(macro);
            if (at != std::string::npos) value.replace(at, macro.size(), dir);
        }
        paths.push_back(absolute_under(root, value));
    }
    if (!seen) {
        why = "has no UDR_config block";
        return std::nullopt;
    }
    return paths;
}

}  // namespace

Finding check_udr_module(const std::string& plugins_conf, const std::string& root,
                         const std::string& plugins_dir, const std::string& udr_module, bool required,
                         const ServerUser& user)
{
    if (missing(udr_module)) {
        if (required)
            return {Verdict::fail, "UDR module: " + udr_module + " does not exist",
                    install_fix(udr_module) + ", or name it with --udr-module PATH"};
        return {Verdict::skip, "UDR module: none installed at " + udr_module, ""};
    }
    std::string module = canonical(udr_module);
    std::string dir = std::filesystem::path(module).parent_path().string();
    if (std::filesystem::path(udr_module).filename() != udr_module_file)
        return {Verdict::fail, "UDR module: " + udr_module + " is not named " + udr_module_file,
                std::string("EXTERNAL NAME 'zbUdr!...' loads ") + udr_module_file + ": rename it"};
    std::string why;
    auto paths = udr_paths(plugins_conf, root, plugins_dir, why);
    if (!paths)
        return {Verdict::fail, "UDR module: cannot read the UDR path of " + plugins_conf + ": it " + why,
                "give the server's firebird.conf with --conf FILE; its plugins.conf lies beside it"};
    std::string listed;
    for (const std::string& p : *paths) {
        if (p != dir) {
            listed += (listed.empty() ? "" : ", ") + p;
            continue;
        }
        const std::string where = "UDR module: " + module + " lies in the UDR path " + p;
        auto readable = readable_as(user, {module});
        if (!readable)
            return {Verdict::todo, where + "; whether user " + user.name + " may read it is judged only as root",
                    "run the check as root"};
        if (!(*readable)[0]) {
            std::string denied = denied_as(user, module);
            return {Verdict::fail,
                    where + ", but " +
                        (denied.empty() ? "user " + user.name + " (" + user.source + ") cannot read it" : denied),
                    "let every user search the folders above it and read it: chmod 755 on each folder, "
                    "chmod 644 " + module};
        }
        return {Verdict::ok, where + ", readable as user " + user.name + " (" + user.source + ")", ""};
    }
    return {Verdict::fail,
            "UDR module: " + module + " is not in the UDR path of " + plugins_conf + " (" +
                (listed.empty() ? "none" : listed) + ")",
            "move " + std::string(udr_module_file) + " into " + (listed.empty() ? "that path" : listed) +
                ", or set path = " + dir + " in its UDR_config block"};
}

}  // namespace zbddl
