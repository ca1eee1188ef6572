// The legacy module's scripts: a DECLARE EXTERNAL FUNCTION per catalogue
// entry, with the catalogue's text above it as a comment, and the drop
// script over what a database declares.
#include <cstdio>

#include "scripts/statements.h"
#include "sql/sql.h"

namespace zbddl {

// Builds the statement without its semicolon, because print_declaring_statement either ends it
// itself or passes it as a string to EXECUTE STATEMENT.
void print_declaration(const Declaration& d, const std::string& module_name,
                       const std::string& charset)
{
    // The line break right after the name is needed: with_quoted_name takes a match for the name
    // only when a space, a line break or an opening parenthesis follows it.
    std::string s = "DECLARE EXTERNAL FUNCTION " + sql_name(d.name) + "\n";
    if (!d.arguments.empty()) {
        s += "  ";
        for (size_t i = 0; i < d.arguments.size(); ++i)
            s += (i ? ", " : "") + declared_type(d.arguments[i], charset);
        s += "\n";
    }
    s += "  RETURNS " + declared_type(d.result, charset) + (d.mode.empty() ? "" : " ") + d.mode +
         "\n";
    s += "  ENTRY_POINT " + sql_literal(d.entry_point) + " MODULE_NAME " + sql_literal(module_name);
    // Only the start of the text gets the comment marks, so a catalogue text must stay on one line
    // or its rest would run as SQL.
    std::printf("-- %s\n", d.text.c_str());
    print_declaring_statement(d.name, s);
}

// Adapts the walk that drop_walk builds to two kinds of function, told apart by the SQL variable
// wrapped: NULL for a plain legacy function, else the name of the hidden declaration.
void print_legacy_drop(const Catalogue& catalogue, const std::string& legacy_module,
                       const std::string& udr_module)
{
    // A function switched back (zbudf-ddl --alter) is a PSQL function: it
    // goes with DROP FUNCTION, and the hidden declaration it calls after it.
    Walk walk = drop_walk("DROP EXTERNAL FUNCTION",
                          "IIF(wrapped IS NULL, 'DROP EXTERNAL FUNCTION ', 'DROP FUNCTION ')",
                          R"(      IF (wrapped IS NOT NULL) THEN
        EXECUTE STATEMENT 'DROP EXTERNAL FUNCTION ' || wrapped_sql;
)");
    // This goes before the text drop_walk made, which already reads wrapped and wrapped_sql. A
    // reason already in why is kept.
    walk.act = "    wrapped = " + wrapped_by(":fn") + ";\n" + quote_name("wrapped_sql", "wrapped") +
               "    IF (why IS NULL AND wrapped IS NOT NULL AND wrapped_sql IS NULL) THEN\n"
               "      why = 'a dialect-1 database cannot name ' || wrapped;\n" + walk.act;
    // A name of 63 characters, each a doubled quote, plus the enclosing quotes takes 2 * 63 + 2 =
    // 128 characters, which fits in 130.
    walk.variables += "  DECLARE wrapped VARCHAR(63) CHARACTER SET UTF8;\n"
                      "  DECLARE wrapped_sql VARCHAR(130) CHARACTER SET UTF8;\n";
    walk.signature = "''";
    walk.entry_point = legacy_entry_point();
    // print_routine_drop counts with the same selection and flag, so its closing line agrees with
    // what this script selects.
    walk.selection = legacy_or_switched_back(catalogue, legacy_module, true);
    walk.none = "no legacy function of module " + legacy_module + " is declared: nothing to drop";
    // Each script has its own context name, which keeps its session variables apart when several
    // run in one attachment.
    walk.context = "ZBUDF_DROP";
    walk.failure = "legacy functions of module " + legacy_module + " not dropped: ";
    // A database switched to the external routines keeps them under the
    // same names; the line says which script removes those.
    walk.after_variables = "  DECLARE routines INTEGER;\n";
    // Packaged routines are not counted, since zbUdr-drop.sql names them but cannot drop them. A
    // count of zero prints no line.
    walk.after = R"(    SELECT COUNT(*) FROM RDB$FUNCTIONS f
    WHERE f.RDB$PACKAGE_NAME IS NULL AND )" + routines_of(udr_module) + R"(
    INTO :routines;
    IF (routines > 0) THEN
    BEGIN
      LINE = routines || )" + sql_literal(" functions are external routines of module " + udr_module +
                                            ", which zbUdr-drop.sql drops") + R"(;
      SUSPEND;
    END
)";
    // This is a printf format: a percent sign added to the text must be doubled.
    std::printf(
        "-- Drops every legacy function of module %s that the database declares,\n"
        "-- whatever its name: each function whose MODULE_NAME is %s (with or\n"
        "-- without a folder before it and .so or .dll after it, in any case) and\n"
        "-- whose ENTRY_POINT is one of the module's (its catalogue's and its other\n"
        "-- exports: getudf, getparam, ZB_datetime_to_str, ...), and each function\n"
        "-- switched back from the external routines (zbudf-ddl --alter) with the\n"
        "-- ZB$ declaration it calls. Written by zbudf-ddl --drop.\n"
        "-- A function that views, procedures, triggers or other objects use is\n"
        "-- kept, and its line names them; drop or change those first. Nothing\n"
        "-- changes while other attachments are connected or the database is\n"
        "-- read-only. One line per function, printed once the COMMIT is done;\n"
        "-- isql exits with status 1 when one was kept, 0 otherwise (also when\n"
        "-- there was nothing to drop). Run it with isql in the database; it can\n"
        "-- run again.\n"
        "-- A database switched to the external routines (zbudf-ddl --udr --alter)\n"
        "-- holds no legacy functions any more: zbUdr-drop.sql drops those.\n\n",
        legacy_module.c_str(), legacy_module.c_str());
    print_walk(walk);
}

}  // namespace zbddl
