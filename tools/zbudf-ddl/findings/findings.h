// What the server checks of both platforms share: a finding, one line with
// a verdict and what to change or do, and their report; the server's
// configuration files read as the server reads them; the UdfAccess values
// under which no module name without a folder loads.
#ifndef ZBUDF_DDL_FINDINGS_FINDINGS_H
#define ZBUDF_DDL_FINDINGS_FINDINGS_H

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zbddl {

// ok and fail judge the installation; todo is a step still to take before
// it can be judged (a server to start, a check to run as root, an access
// only Windows itself judges); skip is a line that does not apply.
enum class Verdict { ok, fail, todo, skip };

struct Finding {
    Verdict verdict;
    std::string what;
    std::string fix;
};

// Prints each finding (its verdict and text, then "fix:" or "do:" and what
// to change), then a line summing them up. Returns the exit status: 1 when
// one fails, 3 when none fails but one is left to do, else 0.
int report_findings(const std::vector<Finding>& findings);

// The first active line of a setting in a Firebird configuration file, as
// the server reads it: the name in any case, '#' outside double quotes
// starting a comment, blanks around the value and one pair of double quotes
// around it dropped; later lines of the same name are ignored. nullopt, with
// the reason in why, when the file is no regular file, longer than a
// configuration file is (1 MB) or unreadable; an empty ConfLine inside when
// it has no such line.
struct ConfLine {
    int number;
    std::string value;
    std::string text;  // the whole line, trimmed
};
std::optional<std::optional<ConfLine>> first_setting(const std::string& file, const std::string& name,
                                                     std::string& why);

// The path values of the UDR engine's UDR_config block in plugins.conf, in
// order, each macro of macros ("$(dir_plugins)", "$(root)") replaced by its
// value. nullopt, with why, when the file cannot be read or has no block.
std::optional<std::vector<std::string>> udr_config_paths(const std::string& plugins_conf,
                                                         const std::map<std::string, std::string>& macros,
                                                         std::string& why);

// The refusal of a UdfAccess value that lets no MODULE_NAME without a folder
// load (None, Full, or one the server reads as None), where is the line (or
// the default) it comes from, fix the line to write; nullopt for a Restrict
// list, which the platform's check judges.
std::optional<Finding> refused_udf_access(const std::string& value, const std::string& where,
                                          const std::string& fix);

}  // namespace zbddl

#endif  // ZBUDF_DDL_FINDINGS_FINDINGS_H
