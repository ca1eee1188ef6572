// MODULE_NAME as the Windows server opens it: up to the first blank (the
// server reads the name so, whatever follows: 'C:\Program Files\...' opens
// C:\Program), then in any case (the file system ignores it), after any
// folder ('\' or '/'), the file's name with or without the extension .dll,
// which the server adds to a name without one.
#include "catalogue/text.h"
#include "verify/module_name.h"

namespace zbddl {

ModuleNameMatch module_name_match(const std::string& column, const std::string& module_path)
{
    std::string file = module_path;
    const size_t slash = file.find_last_of("\\/");
    if (slash != std::string::npos) file.erase(0, slash + 1);
    std::vector<std::string> names = {upper(file)};
    if (names[0].size() > 4 && names[0].compare(names[0].size() - 4, 4, ".DLL") == 0)
        names.push_back(names[0].substr(0, names[0].size() - 4));
    const std::string opened = "IIF(POSITION(' ' IN " + column + ") = 0, " + column + ", LEFT(" + column +
                               ", POSITION(' ' IN " + column + ") - 1))";
    const std::string slashed = "REPLACE(" + opened + ", '\\', '/')";
    return file_name_in("UPPER(IIF(POSITION('/' IN " + slashed + ") = 0, " + slashed + ",\n              RIGHT(" +
                            slashed + ", POSITION('/' IN REVERSE(" + slashed + ")) - 1)))",
                        names, "(in any case, with or without a folder, up to a blank)");
}

}  // namespace zbddl
