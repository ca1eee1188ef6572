// Linux's server opens a MODULE_NAME as a path, case and all: with a
// directory as written, a bare name in the UdfAccess directories, trying
// the name, then with .so added, then with lib before it. So 'zbUdf' and
// 'zbUdf.so' (after any directory) open zbUdf.so; 'ZBUDF', 'zbUdf.dll' or a
// Windows folder such as 'C:\udf\zbUdf' open nothing here.
#include "verify/module_name.h"

#include "sql/sql.h"
#include "catalogue/text.h"

namespace zbddl {

namespace {

// The SQL text of module after its last '/' (or, with windows_too, its
// last '/' or '\').
std::string last_part_sql(const std::string& module, bool windows_too)
{
    const std::string m = windows_too ? "REPLACE(" + module + ", '\\', '/')" : module;
    return "IIF(POSITION('/' IN " + m + ") = 0, " + m + ", RIGHT(" + m + ", POSITION('/' IN REVERSE(" + m +
           ")) - 1))";
}

}  // namespace

std::string opens_module_sql(const std::string& module, const std::filesystem::path& file)
{
    std::string names = sql_literal(file.string());
    if (file.stem() != file) names += ", " + sql_literal(file.stem().string());
    return "(POSITION('\\' IN " + module + ") = 0 AND " + last_part_sql(module, false) + " IN (" + names + "))";
}

std::string names_module_sql(const std::string& module, const std::filesystem::path& file)
{
    const std::string stem = upper(file.stem().string());
    std::string names;
    for (const std::string& n : {upper(file.string()), stem, stem + ".SO", stem + ".DLL"})
        names += (names.empty() ? "" : ", ") + sql_literal(n);
    return "UPPER(" + last_part_sql(module, true) + ") IN (" + names + ")";
}

std::string module_name_to_write(const std::filesystem::path& file)
{
    return file.stem().string();
}

}  // namespace zbddl
