// The UdfAccess setting of firebird.conf, read as the server reads it,
// against the module. For a MODULE_NAME without a path ('zbUdf', as the
// shipped declarations write it) the server tries, in each directory a
// Restrict line lists and in that order, the files zbUdf, zbUdf.so and
// libzbUdf.so, and loads the first one its user may read; it looks neither
// below those directories nor anywhere under Full, which lets only a
// MODULE_NAME with a path load, opened as written.
#include <filesystem>
#include <optional>
#include <vector>

#include "catalogue/text.h"
#include "check/findings.h"

namespace zbddl {

namespace {

constexpr const char* module_files[] = {"zbUdf", "zbUdf.so", "libzbUdf.so"};

}  // namespace

Finding check_udf_access(const std::string& conf_file, const std::string& root, const std::string& udf_dir,
                         const std::string& default_access, const std::string& module_path,
                         const ServerUser& user)
{
    const std::string module = canonical(module_path);
    const std::string module_dir = std::filesystem::path(module).parent_path().string();
    const std::string wanted = "UdfAccess = Restrict " + module_dir;
    std::string why;
    auto read = first_setting(conf_file, "UdfAccess", why);
    if (!read)
        return {Verdict::fail, "UdfAccess: " + conf_file + " " + why,
                "give the server's firebird.conf with --conf FILE"};
    const std::optional<ConfLine>& setting = *read;

    // Without a line Firebird 3 restricts UDFs to its UDF directory and
    // later releases allow none; the exact text "Restrict UDF" names that
    // directory too, any other relative entry the root's.
    const std::string& default_value = default_access;
    std::string value = setting ? setting->value : default_value;
    const std::string where = setting ? conf_file + " line " + std::to_string(setting->number) + ": " + setting->text
                                      : conf_file + ": no UdfAccess line, so " + default_value;
    const std::string fix_line = setting ? "replace line " + std::to_string(setting->number) +
                                               " (the server reads only the first UdfAccess line) with: " + wanted
                                         : "add the line: " + wanted;
    if (auto refused = refused_udf_access(value, where, fix_line)) return *refused;
    const std::string file_name = std::filesystem::path(module).filename().string();
    bool named = false;
    for (const char* name : module_files) named = named || file_name == name;
    if (!named)
        return {Verdict::fail, "UdfAccess: MODULE_NAME 'zbUdf' loads a file named zbUdf, zbUdf.so or libzbUdf.so, not " +
                                   file_name,
                "rename the module zbUdf.so, or write the declarations with --module-name"};
    std::vector<std::string> dirs;
    if (value == "Restrict UDF") {
        dirs.push_back(canonical(udf_dir));
    } else {
        std::string_view rest = trim(std::string_view(value).substr(9));
        while (!rest.empty()) {
            size_t semi = rest.find(';');
            std::string_view entry = trim(rest.substr(0, semi));
            rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
            // An empty entry names the server's working directory; one with
            // ".." the server refuses to load from.
            if (entry.empty() || entry.find("..") != std::string_view::npos) continue;
            dirs.push_back(absolute_under(root, entry));
        }
    }
    std::string listed;
    for (const std::string& d : dirs) listed += (listed.empty() ? "" : ", ") + d;

    // The file the server loads: the first it may read, directory by directory.
    std::vector<std::string> candidates;
    for (const std::string& d : dirs)
        for (const char* name : module_files) candidates.push_back(d + "/" + name);
    auto readable = readable_as(user, candidates);
    std::optional<std::string> found;
    for (size_t i = 0; i < candidates.size() && !found; ++i) {
        std::error_code ec;
        if (readable ? (*readable)[i] : std::filesystem::exists(candidates[i], ec)) found = candidates[i];
    }
    const std::string as = " as user " + user.name + " (" + user.source + ")";
    if (found && canonical(*found) == module) {
        if (!readable)
            return {Verdict::todo,
                    "UdfAccess: " + where + " allows " + module_dir + "; whether user " + user.name +
                        " may read the module is judged only as root",
                    "run the check as root"};
        return {Verdict::ok, "UdfAccess: " + where + " allows " + module_dir + ": the server loads " + *found + as,
                ""};
    }
    if (found)
        return {Verdict::fail,
                "UdfAccess: " + where + ": the server loads " + *found + as + ", not " + module,
                "remove " + *found + ", or list " + module_dir + " before its directory"};
    for (const std::string& d : dirs)
        if (d == module_dir && missing(module))
            return {Verdict::fail, "UdfAccess: " + where + " allows " + module_dir + ", but " + module + " does not exist",
                    install_fix(module)};
    for (const std::string& d : dirs)
        if (d == module_dir) {
            std::string denied = denied_as(user, module);
            return {Verdict::fail,
                    "UdfAccess: " + where + " allows " + module_dir + ", but " +
                        (denied.empty() ? module + " cannot be read" + as : denied),
                    "let every user search the folders above it and read it: chmod 755 on each folder, "
                    "chmod 644 " + module};
        }
    for (const std::string& d : dirs)
        if (module_dir.size() > d.size() && module_dir.compare(0, d.size(), d) == 0 && module_dir[d.size()] == '/')
            return {Verdict::fail,
                    "UdfAccess: " + where + ": " + module_dir + " lies under " + d +
                        ", but MODULE_NAME 'zbUdf' is looked for in the listed directories only",
                    "move the module into " + d + ", or add " + module_dir + " to that line after a ';'"};
    return {Verdict::fail,
            "UdfAccess: " + where + " allows " + (listed.empty() ? "no directory" : listed) + ", not " + module_dir,
            fix_line + (listed.empty() || value == "Restrict UDF"
                            ? ""
                            : " (or keep the others: Restrict " + listed + "; " + module_dir + ")")};
}

}  // namespace zbddl
