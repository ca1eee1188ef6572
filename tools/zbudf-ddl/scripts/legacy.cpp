// The legacy declarations: a DECLARE EXTERNAL FUNCTION per catalogue entry,
// with the catalogue's text above it as a comment.
#include <cstdio>

#include "scripts/statements.h"
#include "sql/sql.h"

namespace zbddl {

void print_declaration(const Declaration& d, const std::string& module_name,
                       const std::string& charset)
{
    std::printf("-- %s\n", d.text.c_str());
    std::printf("DECLARE EXTERNAL FUNCTION %s\n", sql_name(d.name).c_str());
    if (!d.arguments.empty()) {
        std::printf("  ");
        for (size_t i = 0; i < d.arguments.size(); ++i)
            std::printf("%s%s", i ? ", " : "", declared_type(d.arguments[i], charset).c_str());
        std::printf("\n");
    }
    std::printf("  RETURNS %s%s%s\n", declared_type(d.result, charset).c_str(),
                d.mode.empty() ? "" : " ", d.mode.c_str());
    std::printf("  ENTRY_POINT %s MODULE_NAME %s;\n\n", sql_literal(d.entry_point).c_str(),
                sql_literal(module_name).c_str());
}

void print_drop_declaration(const Declaration& d)
{
    std::printf("DROP EXTERNAL FUNCTION %s;\n", sql_name(d.name).c_str());
}

}  // namespace zbddl
