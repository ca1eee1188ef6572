// The UdfAccess setting of firebird.conf against the module's directory.
// MODULE_NAME 'zbUdf' is looked for in the directories a Restrict line
// lists, not below them.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "catalogue/text.h"
#include "check/findings.h"

namespace zbddl {

namespace {

struct ConfLine {
    int number;
    std::string key;  // upper case
    std::string value;
    std::string text;
};

// The active settings of a Firebird configuration file, in file order:
// "Key = Value" lines, '#' starting a comment.
std::optional<std::vector<ConfLine>> read_conf(const std::string& file, std::string& why)
{
    std::ifstream in(file);
    if (!in) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<ConfLine> lines;
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        std::string_view line = raw;
        line = line.substr(0, line.find('#'));
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key = upper(trim(line.substr(0, eq)));
        if (key.empty()) continue;
        lines.push_back({number, key, std::string(trim(line.substr(eq + 1))),
                         std::string(trim(raw))});
    }
    return lines;
}

}  // namespace

Finding check_udf_access(const std::string& conf_file, const std::string& root,
                         const std::string& module_path)
{
    const std::string module_dir = canonical(std::filesystem::path(module_path).parent_path().string());
    const std::string wanted = "UdfAccess = Restrict " + module_dir;
    std::string why;
    auto lines = read_conf(conf_file, why);
    if (!lines)
        return {Verdict::fail, "UdfAccess: cannot read " + conf_file + ": " + why,
                "give the server's firebird.conf with --conf FILE"};

    // The server takes the first active line of a setting and ignores the rest.
    const ConfLine* setting = nullptr;
    for (const ConfLine& l : *lines)
        if (l.key == "UDFACCESS") {
            setting = &l;
            break;
        }
    std::string value = setting ? setting->value : ZBUDF_FB_UDF_ACCESS;
    std::string where = setting ? conf_file + " line " + std::to_string(setting->number) + ": " +
                                      setting->text
                                : conf_file + ": no UdfAccess line, so " ZBUDF_FB_UDF_ACCESS;
    std::string fix_line = setting ? "replace line " + std::to_string(setting->number) +
                                         " (the server reads only the first UdfAccess line) with: " +
                                         wanted
                                   : "add the line: " + wanted;
    std::string_view v = trim(value);
    size_t blank = v.find_first_of(" \t");
    std::string mode = upper(v.substr(0, blank));
    std::string_view rest = blank == std::string_view::npos ? std::string_view{} : trim(v.substr(blank));

    if (mode == "FULL")
        return {Verdict::ok, "UdfAccess: " + where + " allows every directory", ""};
    if (mode == "NONE")
        return {Verdict::fail, "UdfAccess: " + where + ": the server calls no external function",
                fix_line};
    if (mode != "RESTRICT")
        return {Verdict::fail, "UdfAccess: " + where + ": not None, Full or Restrict", fix_line};

    std::string listed;
    std::string tree;
    while (!rest.empty()) {
        size_t semi = rest.find(';');
        std::string_view entry = trim(rest.substr(0, semi));
        rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        if (entry.empty()) continue;
        std::string dir = absolute_under(root, entry);
        if (dir == module_dir)
            return {Verdict::ok, "UdfAccess: " + where + " allows " + module_dir, ""};
        if (module_dir.size() > dir.size() && module_dir.compare(0, dir.size(), dir) == 0 &&
            module_dir[dir.size()] == '/')
            tree = dir;
        listed += (listed.empty() ? "" : ", ") + dir;
    }
    if (!tree.empty())
        return {Verdict::fail,
                "UdfAccess: " + where + ": " + module_dir + " lies under " + tree +
                    ", but MODULE_NAME 'zbUdf' is looked for in the listed directories only",
                "move the module into " + tree + ", or add " + module_dir +
                    " to that line after a ';'"};
    return {Verdict::fail,
            "UdfAccess: " + where + " allows " + (listed.empty() ? "no directory" : listed) +
                ", not " + module_dir,
            fix_line + (listed.empty() ? "" : " (or keep the others: Restrict " + listed + "; " +
                                                  module_dir + ")")};
}

}  // namespace zbddl
