// MODULE_NAME as the Linux server opens it: the file's name, with or without
// its extension, after any directory ('/'), in its own case.
#include <filesystem>

#include "verify/module_name.h"

namespace zbddl {

ModuleNameMatch module_name_match(const std::string& column, const std::string& module_path)
{
    const std::filesystem::path file = std::filesystem::path(module_path).filename();
    std::vector<std::string> names = {file.string()};
    if (file.stem() != file) names.push_back(file.stem().string());
    return file_name_in("IIF(POSITION('/' IN " + column + ") = 0, " + column + ",\n              RIGHT(" + column +
                            ", POSITION('/' IN REVERSE(" + column + ")) - 1))",
                        names, "(with or without a directory)");
}

}  // namespace zbddl
