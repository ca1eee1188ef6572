// Firebird's configuration files as the server reads them, and the
// UdfAccess values that let no module name without a folder load.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "catalogue/text.h"
#include "findings/findings.h"

namespace zbddl {

namespace {

// Configuration files are a few KB; a longer one is no server's.
constexpr std::uintmax_t max_conf_size = 1 << 20;

// Opens file for reading, or returns false with the reason in why. The type is looked at before
// opening because opening a named pipe would wait for a writer. A file that does not exist passes
// that first test and is reported by the failed open.
bool open_conf(std::ifstream& in, const std::string& file, std::string& why)
{
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        why = std::filesystem::is_directory(status) ? "a folder, not a file" : "not a regular file";
        return false;
    }
    in.open(file, std::ios::binary);
    if (!in) {
        why = std::strerror(errno);
        return false;
    }
    // On an error file_size returns the largest value, which would look too long, so ec is tested
    // after it and such a file is let through. Exactly 1048576 bytes is still accepted.
    if (std::filesystem::file_size(file, ec) > max_conf_size && !ec) {
        why = "longer than 1 MB";
        return false;
    }
    return true;
}

// The line without its comment: '#' outside double quotes starts one.
std::string_view without_comment(std::string_view line)
{
    // The quote state flips at each double quote: from path = "a#b" # note, the part up to the
    // second '#' is kept.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == '#' && !quoted) return line.substr(0, i);
    }
    return line;
}

}  // namespace

// The two optionals tell apart three results: an empty outer one means the file could not be read
// and why is set, an empty inner one means it has no such line, and otherwise the first matching
// line is returned.
std::optional<std::optional<ConfLine>> first_setting(const std::string& file, const std::string& name,
                                                     std::string& why)
{
    std::ifstream in;
    if (!open_conf(in, file, why)) return std::nullopt;
    const std::string wanted = upper(name);
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        const std::string_view line = without_comment(raw);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || upper(trim(line.substr(0, eq))) != wanted) continue;
        std::string_view value = trim(line.substr(eq + 1));
        // The length test keeps a lone quote, which is both first and last character, from being
        // stripped as a pair; size minus 2 would wrap around there.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // The text comes from raw, so a finding shows the line with its comment, as it stands in
        // the file.
        return std::optional<ConfLine>{ConfLine{number, std::string(value), std::string(trim(raw))}};
    }
    return std::optional<ConfLine>{};
}

// Scans line by line with in_block as the state: outside, only a line opening a UDR_config block
// matters; inside, path entries are collected until a closing brace. Values are returned with
// macros replaced but may still be relative.
std::optional<std::vector<std::string>> udr_config_paths(const std::string& plugins_conf,
                                                         const std::map<std::string, std::string>& macros,
                                                         std::string& why)
{
    std::ifstream in;
    if (!open_conf(in, plugins_conf, why)) return std::nullopt;
    std::vector<std::string> paths;
    bool in_block = false, seen = false;
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string_view line = trim(without_comment(raw));
        if (!in_block) {
            const size_t eq = line.find('=');
            if (eq != std::string_view::npos && upper(trim(line.substr(0, eq))) == "CONFIG" &&
                upper(trim(line.substr(eq + 1))).substr(0, 10) == "UDR_CONFIG")
                in_block = seen = true;
            continue;
        }
        const size_t close = line.find('}');
        // The brace ends the block for the next line, yet the text before it is still read, so
        // "path = x }" yields x. Without a brace, substr takes the whole line.
        if (close != std::string_view::npos) in_block = false;
        const std::string_view entry = line.substr(0, close);
        const size_t eq = entry.find('=');
        if (eq == std::string_view::npos || upper(trim(entry.substr(0, eq))).find("PATH") == std::string::npos)
            continue;
        std::string value(trim(entry.substr(eq + 1)));
        for (const auto& [macro, dir] : macros) {
            const size_t at = value.find(macro);
            if (at != std::string::npos) value.replace(at, macro.size(), dir);
        }
        paths.push_back(value);
    }
    // A block without a path entry is no failure: it gives an empty list, while no block at all
    // sets why.
    if (!seen) {
        why = "no UDR_config block";
        return std::nullopt;
    }
    return paths;
}

// Returns the finding for a value under which a bare module name cannot load, or nothing for a
// Restrict list. The comparisons are case-sensitive, so "none" is refused as unknown rather than
// as None.
std::optional<Finding> refused_udf_access(const std::string& value, const std::string& where,
                                          const std::string& fix)
{
    if (value == "None")
        return Finding{Verdict::fail, "UdfAccess: " + where + ": the server calls no external function", fix};
    if (value == "Full")
        return Finding{Verdict::fail,
                       "UdfAccess: " + where + ": under Full the server opens only a MODULE_NAME with a path, as "
                       "written, and looks a bare one such as 'zbUdf' (the shipped declarations') up nowhere",
                       fix};
    // "Restrict" fills positions 0 to 7 and the separator is at 8, so a list starts at 9.
    // check_udf_access cuts the value at 9 and depends on this test having passed.
    const bool restrict_list =
        value.size() > 9 && value.compare(0, 8, "Restrict") == 0 && (value[8] == ' ' || value[8] == '\t');
    if (!restrict_list)
        return Finding{Verdict::fail,
                       "UdfAccess: " + where + ": the server knows only None, Full and Restrict DIRS, spelled so, "
                       "and reads anything else as None",
                       fix};
    return std::nullopt;
}

}  // namespace zbddl
