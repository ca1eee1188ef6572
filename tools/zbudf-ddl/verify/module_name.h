// Which MODULE_NAME values of legacy declarations name the module, judged
// as this platform's server opens them: each platform's own part
// (linux/module_name.cpp, windows/module_name.cpp).
#ifndef ZBUDF_DDL_MODULE_NAME_H
#define ZBUDF_DDL_MODULE_NAME_H

#include <string>
#include <vector>

namespace zbddl {

struct ModuleNameMatch {
    std::string condition;  // SQL, true where the column names the module
    std::string described;  // the names, for a comment line of the script
};

// The match for the module file at module_path, over the SQL expression
// column (a trimmed RDB$MODULE_NAME): the platform's part.
ModuleNameMatch module_name_match(const std::string& column, const std::string& module_path);

// The match of a file part (SQL: the column's file name, as the platform
// compares it) with one of names; note follows the names in the comment.
ModuleNameMatch file_name_in(const std::string& file_part, const std::vector<std::string>& names,
                             const std::string& note);

}  // namespace zbddl

#endif  // ZBUDF_DDL_MODULE_NAME_H
