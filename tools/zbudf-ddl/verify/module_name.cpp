// The part of the module name's match both platforms share: the SQL list of
// names and their comment line.
#include "verify/module_name.h"

#include "sql/sql.h"

namespace zbddl {

ModuleNameMatch file_name_in(const std::string& file_part, const std::vector<std::string>& names,
                             const std::string& note)
{
    ModuleNameMatch match;
    std::string literals;
    for (const std::string& m : names) {
        literals += (literals.empty() ? "" : ", ") + sql_literal(m);
        match.described += (match.described.empty() ? "" : " or ") + comment_text(sql_literal(m));
    }
    match.described += " " + note;
    match.condition = file_part + " IN (" + literals + ")";
    return match;
}

}  // namespace zbddl
