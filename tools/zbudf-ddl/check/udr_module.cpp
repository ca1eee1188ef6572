// The UDR module against the path of the UDR engine's UDR_config block in
// plugins.conf: EXTERNAL NAME 'zbUdr!...' loads libzbUdr.so from there, as
// the server's user.
#include <filesystem>
#include <optional>
#include <vector>

#include "catalogue/text.h"
#include "check/findings.h"

namespace zbddl {

namespace {

// Compared with the file name of the module path and repeated in the advice, so the test and the
// texts name the same file.
constexpr const char udr_module_file[] = "libzbUdr.so";

// The directories of the UDR engine's UDR_config block in plugins.conf.
std::optional<std::vector<std::string>> udr_paths(const std::string& plugins_conf,
                                                  const std::string& root,
                                                  const std::string& plugins_dir,
                                                  std::string& why)
{
    // The macros are replaced before absolute_under sees the entry, since one that still began
    // with "$(root)" would count as relative and get the root put in front. With root
    // /opt/firebird, both "$(root)/plugins/udr" and "plugins/udr" become
    // /opt/firebird/plugins/udr, links followed.
    auto paths = udr_config_paths(plugins_conf, {{"$(dir_plugins)", plugins_dir}, {"$(root)", root}}, why);
    if (paths)
        for (std::string& p : *paths) p = absolute_under(root, p);
    return paths;
}

}  // namespace

// Tests run from the cheapest to the most specific: the file exists, has the right name, lies in a
// configured directory, and can be read by the server's user. The first that fails decides the
// finding, so later ones may rely on the earlier.
Finding check_udr_module(const std::string& plugins_conf, const std::string& root,
                         const std::string& plugins_dir, const std::string& udr_module, bool required,
                         const ServerUser& user)
{
    std::error_code ec;
    if (!std::filesystem::exists(udr_module, ec)) {
        if (required)
            return {Verdict::fail, "UDR module: " + udr_module + " does not exist",
                    "install it (cmake --install), or name it with --udr-module PATH"};
        return {Verdict::skip, "UDR module: none installed at " + udr_module + " (external routines not in use)", ""};
    }
    // Links are resolved here because udr_paths returns canonical directories too; only then can
    // the two be compared as plain strings.
    std::string module = canonical(udr_module);
    std::string dir = std::filesystem::path(module).parent_path().string();
    // The name is taken from the path as given, not the resolved one, so a link called libzbUdr.so
    // may point to a file with another name.
    if (std::filesystem::path(udr_module).filename() != udr_module_file)
        return {Verdict::fail, "UDR module: " + udr_module + " is not named " + udr_module_file,
                std::string("EXTERNAL NAME 'zbUdr!...' loads ") + udr_module_file + ": rename it"};
    std::string why;
    auto paths = udr_paths(plugins_conf, root, plugins_dir, why);
    if (!paths)
        return {Verdict::fail, "UDR module: cannot read the UDR path of " + plugins_conf + ": " + why,
                "give the server's firebird.conf with --conf FILE; its plugins.conf lies beside it"};
    std::string listed;
    for (const std::string& p : *paths) {
        // Directories that do not match are gathered only for the last message; the first match
        // returns from inside the loop.
        if (p != dir) {
            listed += (listed.empty() ? "" : ", ") + p;
            continue;
        }
        const std::string where = "UDR module: " + module + " lies in the UDR path " + p;
        // One path goes in, so element 0 is the answer; the empty optional must be handled before
        // it is read.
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
    // Reached when no entry equals the module's folder, which includes a block without any path:
    // the list is then empty and the texts fall back to "none" and "that path".
    return {Verdict::fail,
            "UDR module: " + module + " is not in the UDR path of " + plugins_conf + " (" +
                (listed.empty() ? "none" : listed) + ")",
            "move " + std::string(udr_module_file) + " into " + (listed.empty() ? "that path" : listed) +
                ", or set path = " + dir + " in its UDR_config block"};
}

}  // namespace zbddl
