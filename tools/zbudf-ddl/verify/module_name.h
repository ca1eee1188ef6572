// How the server of this platform opens a legacy function's MODULE_NAME:
// which names open the module's file, and which are near enough that a
// declaration was meant for it (another case, a Windows server's .dll, a
// Windows folder) though the server may not open it. The verification
// query takes both as SQL conditions; module_name.cpp holds Linux's.
#ifndef ZBUDF_DDL_MODULE_NAME_H
#define ZBUDF_DDL_MODULE_NAME_H

#include <filesystem>
#include <string>

namespace zbddl {

// The SQL condition, over the SQL text `module` (a trimmed MODULE_NAME),
// true when this platform's server opens `file` (the module's file name)
// for it.
std::string opens_module_sql(const std::string& module, const std::filesystem::path& file);

// The SQL condition true when `module` names `file` in any spelling a
// server of either platform would: its last part after '/' or '\', in any
// case, with the extension, or without it, or with .so or .dll.
std::string names_module_sql(const std::string& module, const std::filesystem::path& file);

// The MODULE_NAME to write instead, for the query's answer.
std::string module_name_to_write(const std::filesystem::path& file);

}  // namespace zbddl

#endif  // ZBUDF_DDL_MODULE_NAME_H
