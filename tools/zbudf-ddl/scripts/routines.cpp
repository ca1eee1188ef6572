// The external routines' scripts: a CREATE FUNCTION per catalogue entry,
// registered in the UDR module under the entry point's name, with the
// catalogue's text above it as a comment; and the scripts over what a
// database declares: the drop script and the switch of legacy functions to
// the external routines in place.
#include <cstdio>

#include "scripts/statements.h"
#include "sql/sql.h"

namespace zbddl {

namespace {

// The parameters of an external routine need names: A, B, C, ... in order.
std::string parameters(const Declaration& d, const std::string& charset)
{
    // Two arguments give " (A type, B type)" with the leading blank included, so the caller can
    // append the list straight to the function's name. No arguments give an empty string, without
    // parentheses.
    std::string out;
    for (size_t i = 0; i < d.arguments.size(); ++i) {
        if (i) out += ", ";
        // The switch script names its parameters by position from the same alphabet, so a routine
        // gets the same parameter names whether it is created or switched.
        out += static_cast<char>('A' + i);
        out += ' ';
        // routine_type comes first, so that the character set is added to the type the routine is
        // declared with, not to the legacy one.
        out += declared_type(routine_type(d.arguments[i]), charset);
    }
    return out.empty() ? out : " (" + out + ")";
}

// The switch, for one function: its declaration read from
// RDB$FUNCTION_ARGUMENTS in the words of the catalogue's signatures
// (`declared`, compared with sig) and, at once, the parameter list and result
// of the external routine it becomes, each text (CSTRING(n), field type 40)
// a VARCHAR(n) in the set `choice` gives it. The set recorded for a text is,
// for a CSTRING(n) declared without one, the database's default set at the
// time of the declaration; a text with no set recorded is read by the engine
// as NONE.
constexpr const char* switch_variables = R"(  DECLARE db_set VARCHAR(63) CHARACTER SET UTF8;
  DECLARE none_becomes VARCHAR(63) CHARACTER SET UTF8;
  DECLARE return_argument SMALLINT;
  DECLARE arg_mechanism SMALLINT;
  DECLARE arg_routine_set VARCHAR(63) CHARACTER SET UTF8;
  DECLARE declared_set VARCHAR(63) CHARACTER SET UTF8;
  DECLARE text_set VARCHAR(63) CHARACTER SET UTF8;
  DECLARE in_characters BOOLEAN;
  DECLARE text_note VARCHAR(150) CHARACTER SET UTF8;
  DECLARE routine VARCHAR(255) CHARACTER SET UTF8;
  DECLARE code INTEGER;
  DECLARE wrapped VARCHAR(63) CHARACTER SET UTF8;
  DECLARE declared_fn VARCHAR(63) CHARACTER SET UTF8;
  DECLARE next_done INTEGER;
)";

// The database's default set, read once before the visit.
constexpr const char* read_database_set = R"(  SELECT TRIM(COALESCE(d.RDB$CHARACTER_SET_NAME, 'NONE')) FROM RDB$DATABASE d INTO :db_set;
)";

// What a function becomes, chosen here alone; the reading of its
// declaration below only applies none_becomes to each text in NONE.
std::string choice(const std::string& legacy_module)
{
    return R"(    -- What the function becomes: the external routine of the same entry
    -- point, each text in the set it is declared in, but for text in NONE
    -- in a UTF8 database. Text in NONE takes the caller's bytes as they
    -- are, which in a UTF8 database are UTF-8: there it becomes UTF8, read
    -- in characters like the database's own text.
    routine = ep;
    none_becomes = IIF(db_set = 'UTF8', 'UTF8', 'NONE');
    -- An export of the legacy module without a routine stays as it is.
    IF (why IS NULL AND sig = '-') THEN
      why = 'no external routine takes its place: it stays a legacy function, which needs module '
            || )" + sql_literal(legacy_module) + R"( || ' installed; drop it (DROP EXTERNAL FUNCTION) where nothing needs it';
)";
}

constexpr const char* read_declaration = R"(    declared = '';
    params = '';
    result_kind = '';
    result_type = '';
    declared_set = NULL;
    text_set = NULL;
    in_characters = FALSE;
    SELECT f.RDB$RETURN_ARGUMENT FROM RDB$FUNCTIONS f
    WHERE f.RDB$FUNCTION_NAME = :declared_fn AND f.RDB$PACKAGE_NAME IS NULL
    INTO :return_argument;
    FOR SELECT a.RDB$ARGUMENT_POSITION, a.RDB$MECHANISM, a.RDB$FIELD_TYPE,
          COALESCE(a.RDB$FIELD_SCALE, 0), COALESCE(a.RDB$CHARACTER_LENGTH, a.RDB$FIELD_LENGTH),
          TRIM(COALESCE(cs.RDB$CHARACTER_SET_NAME, 'NONE'))
        FROM RDB$FUNCTION_ARGUMENTS a
        LEFT JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = a.RDB$CHARACTER_SET_ID
        WHERE a.RDB$FUNCTION_NAME = :declared_fn AND a.RDB$PACKAGE_NAME IS NULL
        ORDER BY a.RDB$ARGUMENT_POSITION
        INTO :arg_pos, :arg_mechanism, :arg_type, :arg_scale, :arg_length, :arg_set
    DO
    BEGIN
)";

constexpr const char* read_declaration_rest = R"(      arg_routine_type = arg_kind;
      IF (arg_type = 40) THEN
      BEGIN
        arg_routine_set = IIF(arg_set = 'NONE', none_becomes, arg_set);
        arg_routine_type = 'VARCHAR(' || arg_length || ') CHARACTER SET ' || arg_routine_set;
        declared_set = IIF(declared_set IS NULL OR declared_set = arg_set, arg_set, 'several sets');
        text_set = IIF(text_set IS NULL OR text_set = arg_routine_set, arg_routine_set,
                       'several sets');
        -- The routines read all of their text as UTF-8 when any of it is.
        IF (arg_routine_set IN ('UTF8', 'UNICODE_FSS')) THEN
          in_characters = TRUE;
      END
      -- Words are appended in IF statements: an IIF or CASE over literals
      -- of different lengths pads the shorter ones with blanks.
      IF (arg_pos = 0) THEN
      BEGIN
        result_kind = arg_kind;
        IF (arg_mechanism <> 1) THEN
          result_kind = result_kind || CASE arg_mechanism
              WHEN 0 THEN ' BY VALUE' WHEN -1 THEN ' FREE_IT'
              ELSE ' passed as mechanism ' || arg_mechanism
            END;
        result_type = arg_routine_type;
      END
      ELSE
      BEGIN
        IF (declared <> '') THEN
          declared = declared || ', ';
        declared = declared || arg_kind;
        -- An argument declared NULL (mechanism 5) is passed by reference too.
        IF (arg_mechanism NOT IN (1, 5)) THEN
          declared = declared || CASE arg_mechanism
              WHEN 0 THEN ' BY VALUE' WHEN 2 THEN ' BY DESCRIPTOR'
              ELSE ' passed as mechanism ' || arg_mechanism
            END;
        IF (params = '') THEN
          params = ' (';
        ELSE
          params = params || ', ';
        params = params || SUBSTRING('ABCDEFGHIJKLMNOPQRSTUVWXYZ' FROM arg_pos FOR 1) || ' '
                 || arg_routine_type;
      END
    END
    IF (return_argument <> 0) THEN
      result_kind = 'PARAMETER ' || return_argument;
    IF (declared <> '') THEN
      declared = declared || ' ';
    declared = declared || 'RETURNS ' || result_kind;
    IF (params <> '') THEN
      params = params || ')';
    IF (why IS NULL AND declared <> sig) THEN
      why = SUBSTRING('declared ' || declared || ', but ' || ep || ' takes ' || sig FROM 1 FOR 250);
    -- The line says which set the text is in and, where the routine reads
    -- it in characters, that it counts them: a view over text beyond ASCII
    -- answers differently from the legacy function's bytes.
    text_note = '';
    IF (text_set IS NOT NULL) THEN
    BEGIN
      text_note = ', text in ' || text_set;
      IF (declared_set <> text_set) THEN
        text_note = text_note || ' (declared in ' || declared_set || ')';
      IF (in_characters) THEN
        text_note = text_note || ': counted in characters';
    END
)";

}  // namespace

// Prints the catalogue text as a comment and the CREATE FUNCTION below it. Unlike the legacy
// declaration it leaves out d.mode: BY VALUE and FREE_IT describe how a legacy function passes its
// result and have no place in an external routine's declaration.
void print_routine(const Declaration& d, const std::string& module_name,
                   const std::string& charset)
{
    std::printf("-- %s\n", d.text.c_str());
    // The raw name goes along with the finished statement because print_declaring_statement
    // compares it with its quoted form to decide whether the statement needs the dialect check.
    // Module and entry point are joined before quoting and form one literal: zbUdr and an entry
    // point named entry give 'zbUdr!entry'. The statement carries no semicolon, as it may end up
    // inside EXECUTE STATEMENT.
    print_declaring_statement(
        d.name, "CREATE FUNCTION " + sql_name(d.name) + parameters(d, charset) + "\n" +
                    "  RETURNS " + declared_type(routine_type(d.result), charset) + "\n" +
                    "  EXTERNAL NAME " + sql_literal(module_name + "!" + d.entry_point) +
                    " ENGINE UDR");
}

void print_routine_drop(const Catalogue& catalogue, const std::string& udr_module,
                        const std::string& legacy_module)
{
    Walk walk = drop_walk("DROP FUNCTION");
    walk.signature = "''";
    walk.selection = routines_of(udr_module);
    walk.none = "no external routine of module " + udr_module + " is declared: nothing to drop";
    walk.context = "ZBUDR_DROP";
    // A package's function cannot be dropped alone: each packaged routine of
    // the module is named, with what to change, and counts as left.
    walk.variables += "  DECLARE pkg VARCHAR(63) CHARACTER SET UTF8;\n";
    walk.extra = R"(  FOR SELECT TRIM(TRAILING FROM f.RDB$PACKAGE_NAME), TRIM(TRAILING FROM f.RDB$FUNCTION_NAME),
        TRIM(f.RDB$ENTRYPOINT)
      FROM RDB$FUNCTIONS f
      WHERE f.RDB$PACKAGE_NAME IS NOT NULL AND )" + routines_of(udr_module) + R"(
      ORDER BY 1, 2
      INTO :pkg, :fn, :ep
  DO
  BEGIN
    found = found + 1;
    left_alone = left_alone + 1;
    line = SUBSTRING(pkg || '.' || fn || ' (' || ep || '): NOT dropped: a function of package ' || pkg
                     || ', which cannot lose one function: take ' || fn || ' out of its header and body '
                     || '(ALTER PACKAGE, RECREATE PACKAGE BODY) or DROP PACKAGE ' || pkg FROM 1 FOR 250);
)" + keep_line(walk) + R"(  END
)";
    walk.failure = "external routines of module " + udr_module + " not dropped: ";
    walk.after_variables = "  DECLARE legacy INTEGER;\n";
    walk.after = R"(    SELECT COUNT(*) FROM RDB$FUNCTIONS f
    WHERE f.RDB$PACKAGE_NAME IS NULL
      AND )" + legacy_or_switched_back(catalogue, legacy_module, true) + R"(
    INTO :legacy;
    IF (legacy > 0) THEN
    BEGIN
      LINE = legacy || )" + sql_literal(" functions are legacy functions of module " + legacy_module +
                                          ", which zbUdf-drop.sql drops") + R"(;
      SUSPEND;
    END
)";
    std::printf(
        "-- Drops every external routine of module %s (file lib%s.so, on Windows\n"
        "-- %s.dll, in the UDR folder) that the database declares, whatever its\n"
        "-- name: each function of engine UDR whose EXTERNAL NAME starts with\n"
        "-- '%s!'. Written by zbudf-ddl --udr --drop.\n"
        "-- This is the script for a database declared from zbUdr.sql or\n"
        "-- zbUdr-win1251.sql and for one switched from the legacy functions by\n"
        "-- zbudf-ddl --udr --alter.\n"
        "-- A function that views, procedures, triggers or other objects use is\n"
        "-- kept, and its line names them; drop or change those first. A routine\n"
        "-- of a package is named: a package cannot lose one function. Nothing\n"
        "-- changes while other attachments are connected or the database is\n"
        "-- read-only. One line per function, printed once the COMMIT is done;\n"
        "-- isql exits with status 1 when one was kept, 0 otherwise (also when\n"
        "-- there was nothing to drop). Run it with isql in the database; it can\n"
        "-- run again.\n\n",
        udr_module.c_str(), udr_module.c_str(), udr_module.c_str(), udr_module.c_str());
    print_walk(walk);
}

namespace {

constexpr const char* wrapped_context = "ZBUDR_SWITCH_WRAPPED_";
constexpr const char* hidden_variables = R"(  DECLARE hidden VARCHAR(63) CHARACTER SET UTF8;
  DECLARE hidden_sql VARCHAR(130) CHARACTER SET UTF8;
)";

// The printing block's drop of the hidden declaration of each function the
// switch turned from a function switched back into the external routine,
// in a transaction of its own, one line each; one it cannot drop counts as
// left alone.
std::string drop_hidden(const std::string& context)
{
    return R"(  k = 1;
  WHILE (k <= done) DO
  BEGIN
    hidden = RDB$GET_CONTEXT('USER_SESSION', )" + sql_literal(wrapped_context) + R"( || k);
    fn = RDB$GET_CONTEXT('USER_SESSION', )" + sql_literal(context + "_DONE_") + R"( || k);
    IF (hidden IS NOT NULL) THEN
    BEGIN
)" + quote_name("hidden_sql", "hidden") + R"(      why = NULL;
      BEGIN
        IN AUTONOMOUS TRANSACTION DO
          EXECUTE STATEMENT 'DROP EXTERNAL FUNCTION ' || hidden_sql;
        WHEN ANY DO
          why = 'SQLCODE ' || SQLCODE || ', GDSCODE ' || GDSCODE;
      END
      LINE = hidden || ', the legacy declaration that ' || fn || ' called while switched back: ';
      IF (why IS NULL) THEN
        LINE = LINE || 'dropped';
      ELSE
      BEGIN
        LINE = LINE || 'NOT dropped: the engine refused DROP EXTERNAL FUNCTION (' || why || ')';
        left_alone = left_alone + 1;
      END
      SUSPEND;
    END
    k = k + 1;
  END
)";
}

}  // namespace

bool print_switch(const Catalogue& catalogue, const std::string& legacy_module,
                  const std::string& udr_module)
{
    Walk walk;
    walk.entry_point = legacy_entry_point();
    walk.signature = signature_table(catalogue, walk.entry_point);
    if (walk.signature.empty()) return false;
    walk.selection = legacy_or_switched_back(catalogue, legacy_module, false);
    walk.variables = std::string(argument_variables) + switch_variables;
    // The external name as a literal of the statement: the module's name
    // with its quotes doubled, then the routine's, which is one of the
    // catalogue's entry points and holds no quote.
    std::string external_name = sql_literal(udr_module + "!");
    external_name.pop_back();  // left open for the routine's name
    const std::string external_start = sql_literal(external_name);
    walk.before = read_database_set;
    // Whether the server can load the UDR module, tried before anything
    // changes: a routine of the module on a catalogue entry without text is
    // declared under a name of its own and prepared in a call, each step in
    // a transaction of its own, then dropped. A COMMIT of functions whose
    // module cannot be loaded fails on some servers and succeeds on others,
    // leaving functions no call can reach. A probe the user may not declare
    // tells nothing; the switch then goes on and its refusals speak.
    const Declaration* numeric = nullptr;
    for (const Declaration& d : catalogue.declarations) {
        bool text = d.result.rfind("CSTRING", 0) == 0;
        for (const std::string& a : d.arguments) text = text || a.rfind("CSTRING", 0) == 0;
        if (!text) {
            numeric = &d;
            break;
        }
    }
    if (numeric) {
        std::string nulls;
        for (size_t i = 0; i < numeric->arguments.size(); ++i) nulls += i ? ", NULL" : "NULL";
        const std::string create = "'CREATE FUNCTION ZBUDR$PROBE_' || CURRENT_CONNECTION || " +
                                   sql_literal(parameters(*numeric, "") + " RETURNS " +
                                   declared_type(routine_type(numeric->result), "") +
                                   " EXTERNAL NAME " + sql_literal(udr_module + "!" + numeric->entry_point) +
                                               " ENGINE UDR");
        walk.variables += "  DECLARE probe_step SMALLINT;\n  DECLARE probe_answer VARCHAR(100);\n";
        walk.probe = R"(  IF (pending > 0 AND refusal IS NULL) THEN
  BEGIN
    probe_step = 0;
    code = NULL;
    BEGIN
      IN AUTONOMOUS TRANSACTION DO
        EXECUTE STATEMENT )" + create + R"(;
      probe_step = 1;
      IN AUTONOMOUS TRANSACTION DO
        EXECUTE STATEMENT 'SELECT ZBUDR$PROBE_' || CURRENT_CONNECTION || '()" + nulls + R"() FROM RDB$DATABASE'
        INTO :probe_answer;
      probe_step = 2;
      WHEN ANY DO
        code = GDSCODE;
    END
    IF (probe_step > 0) THEN
    BEGIN
      IN AUTONOMOUS TRANSACTION DO
        EXECUTE STATEMENT 'DROP FUNCTION ZBUDR$PROBE_' || CURRENT_CONNECTION;
      WHEN ANY DO
        code = code;
    END
    -- 335544382: the text of the external-routine engine's own error.
    IF (probe_step = 1 OR (probe_step = 0 AND code = 335544382)) THEN
      refusal = )" + sql_literal("nothing was switched: the server cannot load module " + udr_module +
                                 " (lib" + udr_module + ".so in its plugins/udr folder, on Windows " +
                                 udr_module + ".dll): install it there and run the script again") +
                      R"( || ' (GDSCODE ' || code || ')';
  END
)";
    }
    walk.act = choice(legacy_module) + R"(    -- A function switched back is read from the hidden declaration it
    -- calls, which the printing block drops once it is switched.
    wrapped = )" + wrapped_by(":fn") + R"(;
    declared_fn = COALESCE(wrapped, fn);
    -- An INTEGER variable: dialect 1 adds integers in DOUBLE PRECISION,
    -- which a concatenation writes with its decimals.
    next_done = done + 1;
    ignored = RDB$SET_CONTEXT('USER_SESSION', )" + sql_literal(wrapped_context) + R"( || next_done, wrapped);
)" + read_declaration + argument_kind + read_declaration_rest +
                R"(    IF (why IS NULL) THEN
    BEGIN
      EXECUTE STATEMENT 'ALTER FUNCTION ' || sql_name || params || ' RETURNS ' || result_type
                        || ' EXTERNAL NAME ' || )" + external_start + R"( || routine || ''' ENGINE UDR';
      WHEN ANY DO
)" + engine_refusal("ALTER FUNCTION") + R"(    END
)";
    walk.done = "'switched to the external routine ' || " + sql_literal(udr_module + "!") +
                " || routine || text_note";
    walk.not_done = "NOT switched: ";
    walk.none = "no legacy function of module " + legacy_module + " is declared: nothing to switch";
    walk.context = "ZBUDR_SWITCH";
    walk.failure = "legacy functions of module " + legacy_module + " not switched: ";
    walk.verb = "switched";
    walk.committed = "EXISTS (SELECT 1 FROM RDB$FUNCTIONS f WHERE f.RDB$FUNCTION_NAME = :fn "
                     "AND f.RDB$PACKAGE_NAME IS NULL AND " + routines_of(udr_module) + ")";
    walk.commit_failed = "with the error printed above; where it says \"UDR module not loaded\", the "
                         "server cannot load module " + udr_module + " (lib" + udr_module +
                         ".so in its plugins/udr folder) from the path the error names";
    walk.after_variables = rebuild_variables + std::string(hidden_variables);
    walk.after = drop_hidden("ZBUDR_SWITCH") +
                 rebuild_indexes(walk, "the external routine's answers (NULL for a NULL argument, "
                                       "text in UTF8 counted in characters)");
    std::printf(
        "-- Switches every legacy function of module %s that the database\n"
        "-- declares, whatever its name, to the external routine of module %s\n"
        "-- (file lib%s.so, on Windows %s.dll, in the UDR folder) on the same entry\n"
        "-- point, in place: ALTER FUNCTION keeps its name, so the views,\n"
        "-- procedures and triggers that call it go on working, with NULL in giving\n"
        "-- NULL out. Written by zbudf-ddl --udr --alter.\n"
        "-- A function is the module's when its MODULE_NAME is %s (with or without\n"
        "-- a folder before it and .so or .dll after it, in any case) and its\n"
        "-- ENTRY_POINT is one of the module's. Each keeps the length and the\n"
        "-- character set of every text it declares: a CSTRING(n) becomes a\n"
        "-- VARCHAR(n) in the same set, but in a UTF8 database text in NONE becomes\n"
        "-- UTF8. Text in UTF8 (in a UTF8 database also a CSTRING(n) declared\n"
        "-- without a set) the routines count in characters, where the legacy\n"
        "-- functions counted its bytes: the line of each function names the set of\n"
        "-- its text and says where it is counted in characters. A function whose\n"
        "-- declaration does not match its entry point (argument count, argument\n"
        "-- and result types, BY VALUE, FREE_IT) is not switched, and its line says\n"
        "-- how it differs.\n"
        "-- A function switched back (zbudf-ddl --alter) is switched again, and\n"
        "-- the ZB$ declaration it called is dropped after the COMMIT, one line each.\n"
        "-- The legacy module's exports without an external routine (getudf,\n"
        "-- getparam, ZB_datetime_to_str, ...) are named, not switched.\n"
        "-- Nothing changes while other attachments are connected, while the\n"
        "-- database is read-only, or when the server cannot load the UDR module:\n"
        "-- one line says so. After the COMMIT every index over a switched function\n"
        "-- is rebuilt, and the CHECK constraints and computed columns over one are\n"
        "-- named: they now get the routine's answers.\n"
        "-- One line per function, printed once the COMMIT is done; isql exits\n"
        "-- with status 1 when one was not switched or an index not rebuilt, 0\n"
        "-- otherwise (also when there was nothing to switch). Run it with isql in\n"
        "-- the database; it can run again.\n"
        "-- Afterwards zbUdr-drop.sql is the script that drops these functions.\n\n",
        legacy_module.c_str(), udr_module.c_str(), udr_module.c_str(), udr_module.c_str(),
        legacy_module.c_str());
    print_walk(walk);
    return true;
}

}  // namespace zbddl
