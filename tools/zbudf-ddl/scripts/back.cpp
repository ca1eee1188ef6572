// The way back from the external routines to the legacy module, in place.
// The engine turns neither an external routine into a legacy declaration
// (ALTER EXTERNAL FUNCTION refuses a new-style function, DECLARE EXTERNAL
// FUNCTION finds the name taken) nor lets SQL write the system tables; but
// ALTER FUNCTION, which keeps a function's name, grants and dependents, can
// make it a PSQL function. So each routine becomes a PSQL function of the
// same signature returning the answer of a legacy function declared for it
// under a name of the script's own ("ZB$" and its name, or "ZB$" and a
// number where that is taken or too long), a hidden declaration marked by
// its comment, which the switch (routines.cpp) drops when it turns the
// function into the external routine again.
#include <cstdio>

#include "scripts/statements.h"
#include "sql/sql.h"

namespace zbddl {

// Builds the SQL text that recognises functions switched back to the legacy module, and prints the
// script that switches them. A hidden declaration is known by its legacy flag and the mark that
// opens its comment; the PSQL function over it is known by its dependency on such a declaration.
// The small builders nest in one another and return SQL fragments, so their arguments are table
// aliases or SQL expressions and nothing runs here. The printing function fills a Walk with the
// pieces of the script and passes it to print_walk.
std::string hidden_declarations(const std::string& h)
{
    // A function without a comment has RDB$DESCRIPTION NULL: the IS NOT
    // NULL keeps the condition FALSE there, never NULL.
    return "(" + h + ".RDB$LEGACY_FLAG = 1 AND " + h + ".RDB$DESCRIPTION IS NOT NULL AND " + h +
           ".RDB$DESCRIPTION STARTING WITH " + sql_literal(hidden_mark) + ")";
}

// The argument is an SQL expression for a name, such as f.RDB$FUNCTION_NAME, not a quoted name.
// The subquery follows the dependencies from that function to a hidden declaration, type 15 being
// a function on both sides, and gives NULL when there is none, which callers use as the test for a
// function switched back. FIRST 1 keeps it to a single value, since a scalar subquery returning
// two rows is an error. Trimming only the trailing blanks removes the padding of the system column
// without touching the name itself.
std::string wrapped_by(const std::string& function)
{
    return "(SELECT FIRST 1 TRIM(TRAILING FROM h.RDB$FUNCTION_NAME) FROM RDB$DEPENDENCIES w\n"
           "         JOIN RDB$FUNCTIONS h ON h.RDB$FUNCTION_NAME = w.RDB$DEPENDED_ON_NAME\n"
           "           AND h.RDB$PACKAGE_NAME IS NULL\n"
           "         WHERE w.RDB$DEPENDENT_NAME = " + function + " AND w.RDB$DEPENDENT_TYPE = 15\n"
           "           AND w.RDB$DEPENDED_ON_TYPE = 15 AND w.RDB$PACKAGE_NAME IS NULL\n"
           "           AND " + hidden_declarations("h") + ")";
}

// Selects, over RDB$FUNCTIONS under the alias f, the ordinary legacy functions of the module and
// the PSQL functions that wrap a hidden one. The hidden declarations are left out, so that a
// function switched back is met once, under its own name.
std::string legacy_or_switched_back(const Catalogue& catalogue, const std::string& legacy_module,
                                    bool unused_hidden)
{
    std::string hidden = hidden_declarations("f");
    // With unused_hidden only a hidden declaration that something still depends on is left out.
    // While ABS calls ZB$ABS, ABS alone is selected; once nothing refers to ZB$ABS, that
    // declaration is no longer excluded and can be selected itself.
    if (unused_hidden)
        hidden = "(" + hidden + " AND EXISTS (SELECT 1 FROM RDB$DEPENDENCIES u\n"
                 "          WHERE u.RDB$DEPENDED_ON_NAME = f.RDB$FUNCTION_NAME AND u.RDB$DEPENDED_ON_TYPE = 15\n"
                 "            AND u.RDB$PACKAGE_NAME IS NULL))";
    // The condition in hidden must be FALSE, not NULL, for a function without a comment: NOT NULL
    // is NULL again, and the ordinary legacy functions would drop out of the selection. In the
    // second branch no engine name and a legacy flag of 0 mean a PSQL function, and the dependency
    // on a hidden declaration tells it from the user's own PSQL functions.
    return "((" + legacy_functions(catalogue, legacy_module) + "\n        AND NOT " + hidden +
           ")\n      OR (f.RDB$ENGINE_NAME IS NULL AND f.RDB$LEGACY_FLAG = 0\n"
           "        AND " + wrapped_by("f.RDB$FUNCTION_NAME") + " IS NOT NULL))";
}

// A PSQL function has no entry point of its own, so for one switched back the entry point is read
// from the hidden declaration it calls. Like the selection above, the expression needs the alias f
// in the query around it.
std::string legacy_entry_point()
{
    return "IIF(f.RDB$LEGACY_FLAG = 1, TRIM(f.RDB$ENTRYPOINT), (SELECT TRIM(e.RDB$ENTRYPOINT)\n"
           "        FROM RDB$FUNCTIONS e WHERE e.RDB$PACKAGE_NAME IS NULL AND e.RDB$FUNCTION_NAME = " +
           wrapped_by("f.RDB$FUNCTION_NAME") + "))";
}

namespace {

// The quoted names have room for the worst case: 63 characters, each a doubled quote, and the two
// enclosing quotes make 128 of the 130. back_step records how far a function got: 0 before its
// hidden declaration exists, 1 once it is declared, 2 once ALTER FUNCTION has gone through. Only
// at 1 is the declaration dropped again, so a refused COMMENT or ALTER does not leave one behind
// that nothing calls.
constexpr const char* back_variables = R"(  DECLARE routine_ep VARCHAR(255) CHARACTER SET UTF8;
  DECLARE arg_name VARCHAR(63) CHARACTER SET UTF8;
  DECLARE arg_sql VARCHAR(130) CHARACTER SET UTF8;
  DECLARE arg_legacy_type VARCHAR(120) CHARACTER SET UTF8;
  DECLARE legacy_args VARCHAR(2000) CHARACTER SET UTF8;
  DECLARE call_args VARCHAR(2000) CHARACTER SET UTF8;
  DECLARE legacy_result VARCHAR(120) CHARACTER SET UTF8;
  DECLARE result_mode VARCHAR(20) CHARACTER SET UTF8;
  DECLARE hidden VARCHAR(63) CHARACTER SET UTF8;
  DECLARE hidden_sql VARCHAR(130) CHARACTER SET UTF8;
  DECLARE hidden_n INTEGER;
  DECLARE back_step SMALLINT;
  DECLARE code INTEGER;
)";

}  // namespace

// Returns false, with nothing printed, when the catalogue yields no signature table; otherwise it
// prints the heading and then the walk.
bool print_switch_back(const Catalogue& catalogue, const std::string& legacy_module,
                       const std::string& udr_module)
{
    Walk walk;
    // The routine's entry point in the legacy module: its EXTERNAL NAME
    // after "udr_module!".
    const std::string prefix_length = std::to_string(udr_module.size() + 1);
    // For the module zbUdr the prefix length is 6, the name and its '!', so SUBSTRING starts at
    // character 7 and 'zbUdr!abs' gives 'abs'.
    walk.signature = signature_table(
        catalogue, "SUBSTRING(TRIM(f.RDB$ENTRYPOINT) FROM " + prefix_length + " + 1)");
    if (walk.signature.empty()) return false;
    // Routines are chosen by their module and not by the catalogue, so one on an unknown entry
    // point is visited too; its signature is '-' and it gets a line saying why it is left.
    walk.selection = routines_of(udr_module);
    walk.variables = std::string(argument_variables) + back_variables;
    // Each check sets why only while it is NULL, so the first reason is the one reported, and no
    // DDL runs once it is set. One pass over the arguments, position 0 being the result, builds
    // the signature to compare and the texts of both declarations. A VARCHAR(20) argument and
    // result under a FREE_IT signature compare as 'CSTRING RETURNS CSTRING FREE_IT', lengths left
    // out. The hidden function is declared first because the new body calls it. Module name and
    // comment are quoted twice, as they are literals inside a statement that is itself a string:
    // zbUdf becomes '''zbUdf'''.
    walk.act = R"(    routine_ep = SUBSTRING(ep FROM )" + prefix_length + R"( + 1);
    IF (why IS NULL AND sig = '-') THEN
      why = 'the legacy module declares no function on it in its catalogue: left as it is';
    -- The routine's parameters and result, read from their fields, in the
    -- words of the catalogue's signatures (`declared`, compared with sig);
    -- each VARCHAR(n) of a set is a CSTRING(n) of the same set to the
    -- legacy function, the result passed as the catalogue says (BY VALUE,
    -- FREE_IT).
    declared = '';
    params = '';
    legacy_args = '';
    call_args = '';
    result_kind = '';
    result_type = '';
    legacy_result = '';
    result_mode = '';
    IF (sig LIKE '% BY VALUE') THEN
      result_mode = ' BY VALUE';
    ELSE IF (sig LIKE '% FREE_IT') THEN
      result_mode = ' FREE_IT';
    FOR SELECT a.RDB$ARGUMENT_POSITION, TRIM(TRAILING FROM a.RDB$ARGUMENT_NAME),
          COALESCE(a.RDB$FIELD_TYPE, fl.RDB$FIELD_TYPE), COALESCE(fl.RDB$FIELD_SCALE, 0),
          COALESCE(fl.RDB$CHARACTER_LENGTH, fl.RDB$FIELD_LENGTH),
          TRIM(COALESCE(cs.RDB$CHARACTER_SET_NAME, 'NONE'))
        FROM RDB$FUNCTION_ARGUMENTS a
        LEFT JOIN RDB$FIELDS fl ON fl.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE
        LEFT JOIN RDB$CHARACTER_SETS cs
          ON cs.RDB$CHARACTER_SET_ID = COALESCE(a.RDB$CHARACTER_SET_ID, fl.RDB$CHARACTER_SET_ID)
        WHERE a.RDB$FUNCTION_NAME = :fn AND a.RDB$PACKAGE_NAME IS NULL
        ORDER BY a.RDB$ARGUMENT_POSITION
        INTO :arg_pos, :arg_name, :arg_type, :arg_scale, :arg_length, :arg_set
    DO
    BEGIN
)" + argument_kind + R"(      -- The routine's VARCHAR(n) is the legacy function's CSTRING(n).
      IF (arg_type = 37) THEN
        arg_kind = 'CSTRING';
      arg_kind = TRIM(TRAILING FROM arg_kind);
      arg_routine_type = arg_kind;
      arg_legacy_type = arg_kind;
      IF (arg_type = 37) THEN
      BEGIN
        arg_routine_type = 'VARCHAR(' || arg_length || ') CHARACTER SET ' || arg_set;
        arg_legacy_type = 'CSTRING(' || arg_length || ') CHARACTER SET ' || arg_set;
      END
      IF (arg_pos = 0) THEN
      BEGIN
        result_kind = arg_kind;
        result_type = arg_routine_type;
        legacy_result = arg_legacy_type;
      END
      ELSE
      BEGIN
)" + quote_name("arg_sql", "arg_name") + R"(        IF (why IS NULL AND arg_sql IS NULL) THEN
          why = 'a dialect-1 database cannot name its parameter ' || arg_name;
        IF (declared <> '') THEN
        BEGIN
          declared = declared || ', ';
          legacy_args = legacy_args || ', ';
          call_args = call_args || ', ';
          params = params || ', ';
        END
        ELSE
          params = ' (';
        declared = declared || arg_kind;
        legacy_args = legacy_args || arg_legacy_type;
        call_args = call_args || arg_sql;
        params = params || arg_sql || ' ' || arg_routine_type;
      END
    END
    IF (declared <> '') THEN
    BEGIN
      declared = declared || ' ';
      params = params || ')';
    END
    declared = declared || 'RETURNS ' || result_kind || result_mode;
    IF (why IS NULL AND declared <> sig) THEN
      why = SUBSTRING('declared ' || declared || ', but ' || routine_ep || ' takes ' || sig FROM 1 FOR 250);
    -- The hidden declaration's name: ZB$ and the function's, or ZB$ and a
    -- number where that is taken or longer than a name may be.
    hidden = 'ZB$' || fn;
    hidden_n = 0;
    WHILE (CHAR_LENGTH(hidden) > 31 OR EXISTS (SELECT 1 FROM RDB$FUNCTIONS h
           WHERE h.RDB$FUNCTION_NAME = :hidden)) DO
    BEGIN
      hidden_n = hidden_n + 1;
      hidden = 'ZB$' || hidden_n;
    END
)" + quote_name("hidden_sql", "hidden") + R"(    IF (why IS NULL) THEN
    BEGIN
      back_step = 0;
      BEGIN
        EXECUTE STATEMENT 'DECLARE EXTERNAL FUNCTION ' || hidden_sql || ' ' || legacy_args || ' RETURNS '
                          || legacy_result || result_mode || ' ENTRY_POINT ''' || routine_ep
                          || ''' MODULE_NAME ' || )" + sql_literal(sql_literal(legacy_module)) + R"(;
        back_step = 1;
        EXECUTE STATEMENT 'COMMENT ON EXTERNAL FUNCTION ' || hidden_sql || ' IS ' || )" +
                 sql_literal(sql_literal(std::string(hidden_mark) +
                                         "a function switched back calls; zbUdr-switch.sql and "
                                         "zbUdf-drop.sql drop it with that function")) + R"(;
        EXECUTE STATEMENT 'ALTER FUNCTION ' || sql_name || params || ' RETURNS ' || result_type
                          || ' AS BEGIN RETURN ' || hidden_sql || '(' || call_args || '); END';
        back_step = 2;
        WHEN ANY DO
)" + engine_refusal("' || TRIM(IIF(back_step = 0, 'DECLARE EXTERNAL FUNCTION', 'ALTER FUNCTION')) || '") +
                R"(      END
      -- A refusal of the engine undoes only the statement refused.
      IF (back_step = 1) THEN
      BEGIN
        EXECUTE STATEMENT 'DROP EXTERNAL FUNCTION ' || hidden_sql;
        WHEN ANY DO
          code = code;
      END
    END
)";
    // An SQL expression evaluated in the script, so the module name is quoted once here. It names
    // the hidden declaration because that name cannot always be told from the function's: 28
    // characters still fit behind ZB$ in 31, while a name of 29 leads to ZB$1, or the next free
    // number.
    walk.done = "'switched back to the legacy function ' || routine_ep || ' of module ' || " +
                sql_literal(legacy_module) + " || ' (declared as ' || hidden || ')'";
    walk.not_done = "NOT switched back: ";
    walk.none = "no external routine of module " + udr_module + " is declared: nothing to switch back";
    walk.context = "ZBUDF_SWITCH";
    walk.failure = "external routines of module " + udr_module + " not switched back: ";
    walk.verb = "switched back";
    // An external routine carries an engine name and a PSQL function does not, so this holds for
    // :fn only when the change is really in the database.
    walk.committed = "EXISTS (SELECT 1 FROM RDB$FUNCTIONS f WHERE f.RDB$FUNCTION_NAME = :fn "
                     "AND f.RDB$PACKAGE_NAME IS NULL AND f.RDB$ENGINE_NAME IS NULL)";
    walk.commit_failed = "with the error printed above";
    walk.after_variables = rebuild_variables;
    // An index over a function stores the values it returned earlier. The legacy function may
    // answer differently for NULL or for text, so the old keys could miss rows until the index is
    // rebuilt.
    walk.after = rebuild_indexes(walk, "the legacy function's answers (a NULL argument read as the "
                                       "legacy function reads it, text counted in bytes)");
    std::printf(
        "-- Switches every external routine of module %s that the database declares,\n"
        "-- whatever its name, back to the legacy function of module %s on the same\n"
        "-- entry point, in place: ALTER FUNCTION makes it a PSQL function of the\n"
        "-- same name and signature that returns the answer of the legacy function,\n"
        "-- declared for it as ZB$ and its name (ZB$ and a number where that is\n"
        "-- taken). Its grants and the views, procedures, triggers, computed columns\n"
        "-- and indexes over it are kept; it answers as the legacy function did (a\n"
        "-- NULL argument read as the legacy function reads it, text in bytes), and\n"
        "-- the database runs and backs up without module %s. Written by\n"
        "-- zbudf-ddl --alter.\n"
        "-- A routine whose declaration does not match its entry point is not\n"
        "-- switched back, and its line says how it differs. Nothing changes while\n"
        "-- other attachments are connected or the database is read-only: one line\n"
        "-- says so. After the COMMIT every index over a function switched back is\n"
        "-- rebuilt, and the CHECK constraints and computed columns over one are\n"
        "-- named.\n"
        "-- One line per function, printed once the COMMIT is done; isql exits\n"
        "-- with status 1 when one was not switched back or an index not rebuilt,\n"
        "-- 0 otherwise (also when there was nothing to switch back). Run it with\n"
        "-- isql in the database; it can run again. zbUdr-switch.sql switches the\n"
        "-- functions to the external routines again and drops the ZB$ declarations.\n\n",
        udr_module.c_str(), legacy_module.c_str(), udr_module.c_str());
    print_walk(walk);
    return true;
}

}  // namespace zbddl
