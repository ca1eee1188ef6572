// The external routines: a CREATE (or ALTER) FUNCTION per catalogue entry,
// registered in the UDR module under the entry point's name, with the
// catalogue's text above it as a comment.
#include <cstdio>

#include "scripts/statements.h"
#include "sql/sql.h"

namespace zbddl {

namespace {

// The parameters of an external routine need names: A, B, C, ... in order.
std::string parameters(const Declaration& d, const std::string& charset)
{
    std::string out;
    for (size_t i = 0; i < d.arguments.size(); ++i) {
        if (i) out += ", ";
        out += static_cast<char>('A' + i);
        out += ' ';
        out += declared_type(routine_type(d.arguments[i]), charset);
    }
    return out.empty() ? out : " (" + out + ")";
}

}  // namespace

void print_routine(const Declaration& d, const std::string& module_name,
                   const std::string& charset, const char* verb)
{
    std::printf("-- %s\n", d.text.c_str());
    std::printf("%s FUNCTION %s%s\n", verb, sql_name(d.name).c_str(),
                parameters(d, charset).c_str());
    std::printf("  RETURNS %s\n", declared_type(routine_type(d.result), charset).c_str());
    std::printf("  EXTERNAL NAME %s ENGINE UDR;\n\n",
                sql_literal(module_name + "!" + d.entry_point).c_str());
}

void print_drop_routine(const Declaration& d)
{
    std::printf("DROP FUNCTION %s;\n", sql_name(d.name).c_str());
}

}  // namespace zbddl
