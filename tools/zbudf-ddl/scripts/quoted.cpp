// A name that Firebird reserves ("TRIM") is declared as a quoted
// identifier, which a database of SQL dialect 1 cannot write: there double
// quotes delimit a string, and the statement would stop the script. Such a
// statement runs from a block instead, through EXECUTE STATEMENT, which
// reads its text in the database's dialect: in dialect 3 it declares the
// function, in dialect 1 it prints a line saying the function was left out.
//
// A name that only Firebird 6 reserves ("LTRIM") goes the same way, but a
// dialect-1 database of an earlier release declares it unquoted, as
// before; only Firebird 6 in dialect 1 goes without it. In dialect 3 the
// quoted name is the same identifier as the unquoted one, so a database
// declared so answers alike in every release.
#include <cstdio>

#include "scripts/statements.h"
#include "sql/sql.h"

namespace zbddl {

namespace {

// statement with the function's name after FUNCTION written quoted.
std::string with_quoted_name(const std::string& name, const std::string& statement)
{
    const std::string word = "FUNCTION " + name;
    for (size_t at = statement.find(word); at != std::string::npos; at = statement.find(word, at + 1)) {
        const size_t end = at + word.size();
        if (end < statement.size() && (statement[end] == ' ' || statement[end] == '\n' || statement[end] == '('))
            return statement.substr(0, at) + "FUNCTION \"" + name + "\"" + statement.substr(end);
    }
    return statement;
}

// The block that runs `quoted` in dialect 3 and `otherwise` (lines of PSQL)
// in dialect 1.
void print_block(const std::string& quoted, const std::string& otherwise)
{
    std::printf("SET HEADING OFF;\n"
                "SET TERM ^ ;\n"
                "EXECUTE BLOCK RETURNS (LINE VARCHAR(160))\n"
                "AS\n"
                "BEGIN\n"
                "  IF ((SELECT MON$SQL_DIALECT FROM MON$DATABASE) = 3) THEN\n"
                "    EXECUTE STATEMENT %s;\n"
                "  ELSE\n"
                "%s"
                "END^\n"
                "SET TERM ; ^\n"
                "SET HEADING ON;\n\n",
                sql_literal("\n" + quoted).c_str(), otherwise.c_str());
}

std::string left_out(const std::string& name, const std::string& why)
{
    return "  BEGIN\n"
           "    LINE = " +
           sql_literal(name + " not declared: a dialect-1 database cannot name it; " + why) +
           ";\n"
           "    SUSPEND;\n"
           "  END\n";
}

}  // namespace

void print_declaring_statement(const std::string& name, const std::string& statement)
{
    const std::string quoted = sql_name(name);
    if (quoted != name) {
        std::printf("-- %s is a reserved word: declared as %s in dialect 3 only. A dialect-1\n"
                    "-- database goes without it; the engine's own %s does the same there.\n",
                    name.c_str(), quoted.c_str(), name.c_str());
        print_block(statement, left_out(name, "use the engine's own " + name));
        return;
    }
    if (!quoted_from_6(name)) {
        std::printf("%s;\n\n", statement.c_str());
        return;
    }
    std::printf("-- Firebird 6 reserves %s: declared as \"%s\" in dialect 3, the same name in\n"
                "-- every release; call it so. A dialect-1 database declares it unquoted,\n"
                "-- but for Firebird 6, where it goes without it.\n",
                name.c_str(), name.c_str());
    print_block(with_quoted_name(name, statement),
                "  IF (CAST(SUBSTRING(RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM 1 FOR\n"
                "      POSITION('.' IN RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION')) - 1) AS INTEGER) >= 6) THEN\n" +
                    left_out(name, "Firebird 6 reserves the word") +
                    "  ELSE\n"
                    "    EXECUTE STATEMENT " +
                    sql_literal(statement) + ";\n");
}

}  // namespace zbddl
