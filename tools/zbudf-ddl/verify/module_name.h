// Which MODULE_NAME values of legacy declarations are the module's: those
// this platform's server opens as the module's file, judged by each
// platform's own part (linux/module_name.cpp, windows/module_name.cpp), and
// those meant for it in a spelling of either platform that this server may
// not open (another case, a .so or a .dll, a folder in '/' or '\'), judged
// alike on both (module_name.cpp). The verification query lists a
// declaration of the second kind with the name to write.
#ifndef ZBUDF_DDL_MODULE_NAME_H
#define ZBUDF_DDL_MODULE_NAME_H

#include <string>
#include <vector>

namespace zbddl {

struct ModuleNameMatch {
    std::string opens;      // SQL, true where this platform's server opens the module for the column
    std::string described;  // the names it opens, for a comment line of the script
    std::string meant;      // SQL, true where the column names the module in any platform's spelling
    std::string to_write;   // the MODULE_NAME to write instead of a name meant but not opened
};

// The match for the module file at module_path, over the SQL expression
// column (a trimmed RDB$MODULE_NAME): the platform's part.
ModuleNameMatch module_name_match(const std::string& column, const std::string& module_path);

// The match of a file part (SQL: the column's file name, as the platform
// compares it) with one of names, note following the names in the comment;
// meant, to_write as both platforms judge them: the shared part.
ModuleNameMatch file_name_in(const std::string& column, const std::string& file_part,
                             const std::vector<std::string>& names, const std::string& note,
                             const std::string& module_path);

}  // namespace zbddl

#endif  // ZBUDF_DDL_MODULE_NAME_H
