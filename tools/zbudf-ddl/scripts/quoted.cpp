// A name that Firebird reserves ("TRIM") is declared as a quoted
// identifier, which a database of SQL dialect 1 cannot write: there double
// quotes delimit a string, and the statement would stop the script. Such a
// statement runs from a block instead, through EXECUTE STATEMENT, which
// reads its text in the database's dialect: in dialect 3 it declares the
// function, in dialect 1 it prints a line saying the function was left out.
#include <cstdio>

#include "scripts/statements.h"
#include "sql/sql.h"

namespace zbddl {

void print_declaring_statement(const std::string& name, const std::string& statement)
{
    const std::string quoted = sql_name(name);
    if (quoted == name) {
        std::printf("%s;\n\n", statement.c_str());
        return;
    }
    std::printf("-- %s is a reserved word: declared as %s in dialect 3 only. A dialect-1\n"
                "-- database goes without it; the engine's own %s does the same there.\n",
                name.c_str(), quoted.c_str(), name.c_str());
    std::printf("SET HEADING OFF;\n"
                "SET TERM ^ ;\n"
                "EXECUTE BLOCK RETURNS (LINE VARCHAR(120))\n"
                "AS\n"
                "BEGIN\n"
                "  IF ((SELECT MON$SQL_DIALECT FROM MON$DATABASE) = 3) THEN\n"
                "    EXECUTE STATEMENT %s;\n"
                "  ELSE\n"
                "  BEGIN\n"
                "    LINE = %s;\n"
                "    SUSPEND;\n"
                "  END\n"
                "END^\n"
                "SET TERM ; ^\n"
                "SET HEADING ON;\n\n",
                sql_literal("\n" + statement).c_str(),
                sql_literal(name + " not declared: a dialect-1 database cannot name it; use the "
                                   "engine's own " + name)
                    .c_str());
}

}  // namespace zbddl
