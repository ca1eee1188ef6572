// The scripts that work on what a database declares (the switch to the
// external routines, the way back and the two drop scripts) share one
// shape, written here: an EXECUTE BLOCK visits each function of the module
// that the database declares, whatever its name, writes the statement for
// it, runs it with EXECUTE STATEMENT and prints one line per function; after
// COMMIT a second block fails when a function was left as it was, so that
// isql's exit status tells a script that did everything from one that did
// not.
//
// Everything the blocks read comes from the system tables; names read there
// are written into statements as quoted identifiers (in dialect 1, which has
// none, only a name that needs no quotes, as it is), never pasted raw. The
// blocks call only functions the SQL grammar itself names (TRIM, SUBSTRING,
// POSITION, UPPER, CASE, IIF, COALESCE, CAST) and RDB$ ones: a user function
// named like one of the engine's other built-in functions (ABS, REPLACE,
// ASCII_CHAR, ...) would be called in its place.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "scripts/statements.h"
#include "sql/sql.h"
#include "verify/signatures.h"

namespace zbddl {

// Builds a condition of three terms joined by AND, with no parentheses of its own. The module
// pattern reads as an optional folder ending in / or \, the escaped name, then an optional .so or
// .dll. For a module zbudf, "/opt/udf/zbudf.so" and "ZBUDF" match, while "myzbudf" does not,
// because text before the name must end in a separator. UPPER on both sides makes letter case
// irrelevant.
std::string legacy_functions(const Catalogue& catalogue, const std::string& module_name)
{
    // SIMILAR TO's own characters in the module name stand for themselves.
    std::string name;
    for (char c : module_name) {
        // The backslash put in front here works only together with the ESCAPE '\' clause at the
        // end of the condition. Without it a module a_b would also take a function of axb, as _
        // matches any one character; with it the pattern holds a\_b.
        if (std::string_view("[]()|^-+*%_?{}\\").find(c) != std::string_view::npos) name += '\\';
        name += c;
    }
    // A set, so an entry point that several declarations share is listed once, and the list comes
    // out in the same order on each run.
    std::set<std::string> entry_points;
    for (const Declaration& d : catalogue.declarations) entry_points.insert(d.entry_point);
    // The module's other exports are taken too, so that a hand-written declaration of one of them
    // is visited and reported. signature_table gives these the value '-'.
    for (const std::string& e : other_entry_points(catalogue)) entry_points.insert(e);
    // A few to a line.
    const std::string indent = "\n          ";
    std::string list;
    size_t line_start = 0;
    for (const std::string& e : entry_points) {
        const std::string item = sql_literal(e);
        // line_start is taken after the indent, so the indent does not count towards the 78. With
        // 60 characters on the line, an item of 20 makes 80 and opens a new line; with 50, an item
        // of 28 makes exactly 78 and stays. The first item opens a line without a comma before it.
        if (list.empty() || list.size() - line_start + item.size() > 78) {
            list += (list.empty() ? "" : ",") + indent;
            line_start = list.size();
        } else {
            list += ", ";
        }
        list += item;
    }
    return "f.RDB$LEGACY_FLAG = 1\n"
           "        AND UPPER(TRIM(f.RDB$MODULE_NAME)) SIMILAR TO UPPER(" +
           sql_literal("(%[/\\\\])?" + name + "(.so|.dll)?") + ") ESCAPE '\\'\n" +
           "        AND TRIM(f.RDB$ENTRYPOINT) IN (" + list + ")";
}

std::vector<std::string> other_entry_points(const Catalogue& catalogue)
{
    std::vector<std::string> others;
    // When signatures_of gives no result the list is empty, and callers carry on with the
    // catalogue's own entry points alone. An entry point counts as "other" when its signature has
    // no routine.
    if (auto signatures = signatures_of(catalogue))
        for (const Signature& s : *signatures)
            if (!s.routine) others.push_back(s.entry_point);
    return others;
}

std::string routines_of(const std::string& udr_module)
{
    // The "!" belongs to the prefix: it ends the module name, so module zb does not take the
    // routines of zb2. STARTING WITH has no wildcard characters, so the name needs no escaping
    // here, and there is no UPPER, so letter case counts, unlike in legacy_functions.
    return "f.RDB$ENGINE_NAME = 'UDR' AND TRIM(f.RDB$ENTRYPOINT) STARTING WITH " +
           sql_literal(udr_module + "!");
}

namespace {

// A catalogue type in the words the switch compares: text without its length.
std::string kind(const std::string& type)
{
    // rfind with position 0 looks at the start of the string only, so this is a prefix test:
    // CSTRING(255) becomes CSTRING, and every other type is returned unchanged. The length has to
    // go because argument_kind, which names the types read from the database, writes field type 40
    // as plain CSTRING.
    return type.rfind("CSTRING(", 0) == 0 ? "CSTRING" : type;
}

}  // namespace

// The words and their order must stay those that the PSQL side builds from the system tables,
// since the two are compared as text. A caller has to test for the empty result before putting it
// into a script, because an empty expression would leave broken SQL.
std::string signature_table(const Catalogue& catalogue, const std::string& key)
{
    std::map<std::string, std::string> signatures;
    for (const Declaration& d : catalogue.declarations) {
        std::string s;
        for (const std::string& a : d.arguments) s += (s.empty() ? "" : ", ") + kind(a);
        // The blank before RETURNS depends on there being arguments: two arguments give "DOUBLE
        // PRECISION, INTEGER RETURNS DOUBLE PRECISION", none give "RETURNS INTEGER". The mode
        // follows only when there is one, so no blank is left at the end.
        s += (s.empty() ? "RETURNS " : " RETURNS ") + kind(d.result);
        if (!d.mode.empty()) s += " " + d.mode;
        // emplace keeps the first signature and reports whether the key was new. Two functions
        // declared on the same entry point are therefore accepted as long as their signatures are
        // the same text.
        const auto [at, fresh] = signatures.emplace(d.entry_point, s);
        if (!fresh && at->second != s) {
            std::fprintf(stderr, "zbudf-ddl: the catalogue gives %s two signatures\n",
                         d.entry_point.c_str());
            return "";
        }
    }
    // The CASE has no ELSE: an entry point that is not listed gives NULL, and print_walk passes
    // over functions whose signature is NULL. The '-' of the other exports is not NULL, so those
    // functions are still visited.
    std::string table = "CASE " + key + "\n";
    for (const auto& [entry_point, s] : signatures)
        table += "          WHEN " + sql_literal(entry_point) + " THEN " + sql_literal(s) + "\n";
    // The module's other exports have no external routine: '-', which the
    // switch names.
    for (const std::string& e : other_entry_points(catalogue))
        if (!signatures.count(e)) table += "          WHEN " + sql_literal(e) + " THEN '-'\n";
    return table + "        END";
}

// The result is several statements, so it must stand between BEGIN and END, never directly after
// an IF or ELSE. It uses the variables line, lines and ignored of the visiting block. lines is
// raised first, so the first line is stored under the number 1, where the printing block starts to
// read.
std::string keep_line(const Walk& walk)
{
    // A session variable holds 255 bytes: a longer line loses characters
    // from its end.
    return R"(    lines = lines + 1;
    WHILE (OCTET_LENGTH(line) > 255) DO
      line = SUBSTRING(line FROM 1 FOR CHAR_LENGTH(line) - 1);
    ignored = RDB$SET_CONTEXT('USER_SESSION', )" + sql_literal(walk.context + "_LINE_") + R"( || lines, line);
)";
}

// Copies the name piece by piece up to each double quote and adds a second one. For A"B the target
// grows from " to "A"" and ends as "A""B". The longest result for a 63-character name made only of
// quotes is 2 * 63 + 2 = 128, which fits the VARCHAR(130) variables used as targets. The source
// text appears several times in the result, so it should be a plain variable, and not name_rest,
// which the loop overwrites.
std::string quote_name(const std::string& target, const std::string& source)
{
    // In dialect 3 a quoted identifier, double quotes doubled; dialect 1 has
    // no quoted names, so there only a plain upper-case name can be written.
    return "    " + target + " = NULL;\n"
           "    IF (db_dialect = 3) THEN\n"
           "    BEGIN\n"
           "      " + target + " = '\"';\n"
           "      name_rest = " + source + ";\n"
           "      quote_at = POSITION('\"' IN name_rest);\n"
           "      WHILE (quote_at > 0) DO\n"
           "      BEGIN\n"
           "        " + target + " = " + target + " || SUBSTRING(name_rest FROM 1 FOR quote_at) || '\"';\n"
           "        name_rest = SUBSTRING(name_rest FROM quote_at + 1);\n"
           "        quote_at = POSITION('\"' IN name_rest);\n"
           "      END\n"
           "      " + target + " = " + target + " || name_rest || '\"';\n"
           "    END\n"
           "    ELSE IF (" + source + " SIMILAR TO '[A-Z][A-Z0-9_$]*') THEN\n"
           "      " + target + " = " + source + ";\n";
}

// An expression to be used only in a query that has RDB$DEPENDENCIES under the alias d. The first
// two subqueries give NULL when the dependent is not of their kind, and COALESCE then falls
// through to the plain type and name. FIRST 1 keeps each to a single row. Several records can give
// the same words, such as a view found by its own record and by its columns, so callers select
// DISTINCT. rebuild_indexes recognises its lines by the beginnings 'CHECK constraint ' and
// 'computed column ': change the words in both places.
std::string dependent_words()
{
    // A CHECK constraint is kept as a trigger of the engine's own naming
    // (CHECK_1): the line names the constraint and its table. A computed
    // column (type 3, the column's own domain) is named by its table and
    // column; a view names the function in its columns' computed sources
    // as well as in its own record, and either way the line names the view.
    // CASE pads its shorter literals with blanks: each word is trimmed.
    return R"(COALESCE(
            (SELECT FIRST 1 'CHECK constraint ' || TRIM(TRAILING FROM cc.RDB$CONSTRAINT_NAME)
               || ' of table ' || TRIM(TRAILING FROM rc.RDB$RELATION_NAME)
             FROM RDB$CHECK_CONSTRAINTS cc
             JOIN RDB$RELATION_CONSTRAINTS rc ON rc.RDB$CONSTRAINT_NAME = cc.RDB$CONSTRAINT_NAME
             WHERE d.RDB$DEPENDENT_TYPE = 2 AND cc.RDB$TRIGGER_NAME = d.RDB$DEPENDENT_NAME),
            (SELECT FIRST 1
               TRIM(TRAILING FROM CASE WHEN r.RDB$VIEW_BLR IS NULL THEN 'computed column' ELSE 'view' END)
               || ' ' || TRIM(TRAILING FROM r.RDB$RELATION_NAME)
               || IIF(r.RDB$VIEW_BLR IS NULL, '.' || TRIM(TRAILING FROM rf.RDB$FIELD_NAME), '')
             FROM RDB$RELATION_FIELDS rf
             JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME
             WHERE d.RDB$DEPENDENT_TYPE = 3 AND rf.RDB$FIELD_SOURCE = d.RDB$DEPENDENT_NAME),
            TRIM(TRAILING FROM CASE d.RDB$DEPENDENT_TYPE
              WHEN 0 THEN 'table' WHEN 1 THEN 'view' WHEN 2 THEN 'trigger'
              WHEN 3 THEN 'domain' WHEN 5 THEN 'procedure' WHEN 6 THEN 'index'
              WHEN 9 THEN 'domain' WHEN 15 THEN 'function' WHEN 18 THEN 'package'
              WHEN 19 THEN 'package body'
              ELSE 'object of type ' || d.RDB$DEPENDENT_TYPE
            END) || ' ' || TRIM(TRAILING FROM d.RDB$DEPENDENT_NAME)))";
}

// Gives the BEGIN ... END that follows WHEN ANY DO; the caller writes the WHEN itself and declares
// code, why and fn. The statement name is pasted inside a PSQL literal, so it must not contain an
// apostrophe.
std::string engine_refusal(const std::string& statement)
{
    // GDSCODE is the first code of the engine's status, often the general
    // "unsuccessful metadata update"; the reasons below are the ones a
    // block can tell from the database itself.
    return R"(      BEGIN
        code = GDSCODE;
        why = CASE
            WHEN code IN (335544351, 335544352) AND CURRENT_USER <> 'SYSDBA'
                 AND COALESCE(CURRENT_ROLE, '') <> 'RDB$ADMIN'
                 AND CURRENT_USER <> (SELECT TRIM(MON$OWNER) FROM MON$DATABASE)
                 AND CURRENT_USER <> (SELECT TRIM(f.RDB$OWNER_NAME) FROM RDB$FUNCTIONS f
                                      WHERE f.RDB$FUNCTION_NAME = :fn AND f.RDB$PACKAGE_NAME IS NULL)
              THEN 'user ' || CURRENT_USER || ' may not change it (not SYSDBA, the database''s owner'
                   || ' or the function''s owner): run the script as one of them'
            WHEN code = 335544351 THEN 'unsuccessful metadata update'
            WHEN code = 335544352 THEN 'no permission'
            WHEN code = 335544765 THEN 'the database is read-only'
            WHEN code = 335544453 THEN 'the function is in use'
            WHEN code = 335544569 THEN 'the database is read-only or the statement cannot run'
            ELSE 'error'
          END;
        why = 'the engine refused )" + statement + R"(: ' || TRIM(TRAILING FROM why) || ' (SQLCODE ' || SQLCODE
              || ', GDSCODE ' || code || ')';
      END
)";
}

// Meant for walk.after, in the printing block, with rebuild_variables in after_variables; the
// other variables it uses, such as fn, why, done and not_rebuilt, are those print_walk declares.
// It has to run after the COMMIT, because the transactions of its own that rebuild the indexes
// would not see uncommitted changes to the functions.
std::string rebuild_indexes(const Walk& walk, const std::string& change)
{
    // The same name that print_walk writes for each changed function, with numbers from 1 to done.
    // Rename it there and here together.
    const std::string done_n = sql_literal(walk.context + "_DONE_");
    // Indexes are fetched one by one by name, so no cursor is open on RDB$INDICES while ALTER
    // INDEX changes it. ix is set to NULL before each fetch because a SELECT INTO that finds no
    // row leaves its variables alone, and the loop would never end. ix_step tells which half
    // failed: INACTIVE refused leaves the old index in place, ACTIVE refused leaves it inactive,
    // as the first transaction is already committed. An error is caught per index, so the rest
    // still get their turn. Names past 100 characters are left out of the line, but the index is
    // rebuilt all the same.
    return R"(  -- An index over a function keeps the keys the function gave when they
  -- were stored: each one over a function changed above is built anew with
  -- the new answers, in a transaction of its own. A UNIQUE index whose keys
  -- now collide stays inactive, and its line says so.
  ix_before = '';
  WHILE (1 = 1) DO
  BEGIN
    ix = NULL;
    SELECT FIRST 1 TRIM(TRAILING FROM i.RDB$INDEX_NAME), TRIM(TRAILING FROM i.RDB$RELATION_NAME),
        COALESCE(i.RDB$UNIQUE_FLAG, 0), COALESCE(i.RDB$INDEX_INACTIVE, 0)
      FROM RDB$INDICES i
      WHERE i.RDB$INDEX_NAME > :ix_before AND EXISTS (
        SELECT 1 FROM RDB$DEPENDENCIES d
        WHERE d.RDB$DEPENDENT_NAME = i.RDB$INDEX_NAME AND d.RDB$DEPENDENT_TYPE = 6
          AND d.RDB$DEPENDED_ON_TYPE = 15)
      ORDER BY i.RDB$INDEX_NAME
      INTO :ix, :ix_table, :ix_unique, :ix_inactive;
    IF (ix IS NULL) THEN LEAVE;
    ix_before = ix;
    ix_uses = NULL;
    k = 1;
    WHILE (k <= done) DO
    BEGIN
      fn = RDB$GET_CONTEXT('USER_SESSION', )" + done_n + R"( || k);
      IF (EXISTS (SELECT 1 FROM RDB$DEPENDENCIES d
                  WHERE d.RDB$DEPENDENT_NAME = :ix AND d.RDB$DEPENDENT_TYPE = 6
                    AND d.RDB$DEPENDED_ON_TYPE = 15 AND d.RDB$DEPENDED_ON_NAME = :fn)) THEN
      BEGIN
        IF (ix_uses IS NULL) THEN
          ix_uses = fn;
        ELSE IF (CHAR_LENGTH(ix_uses) + 2 + CHAR_LENGTH(fn) <= 100) THEN
          ix_uses = ix_uses || ', ' || fn;
      END
      k = k + 1;
    END
    IF (ix_uses IS NOT NULL) THEN
    BEGIN
      LINE = 'index ' || ix || ' of table ' || ix_table || ' (over ' || ix_uses || '): ';
)" + quote_name("ix_sql", "ix") + R"(      IF (ix_sql IS NULL) THEN
      BEGIN
        LINE = LINE || 'NOT rebuilt: a dialect-1 database cannot name it; back up and restore the database';
        not_rebuilt = not_rebuilt + 1;
      END
      ELSE IF (ix_inactive = 1) THEN
        LINE = LINE || 'inactive, left so: ALTER INDEX ' || ix_sql || ' ACTIVE builds it with the new answers';
      ELSE
      BEGIN
        why = NULL;
        ix_step = 'INACTIVE';
        BEGIN
          IN AUTONOMOUS TRANSACTION DO
            EXECUTE STATEMENT 'ALTER INDEX ' || ix_sql || ' INACTIVE';
          ix_step = 'ACTIVE';
          IN AUTONOMOUS TRANSACTION DO
            EXECUTE STATEMENT 'ALTER INDEX ' || ix_sql || ' ACTIVE';
          WHEN ANY DO
          BEGIN
            code = GDSCODE;
            why = 'SQLCODE ' || SQLCODE || ', GDSCODE ' || code;
          END
        END
        IF (why IS NULL) THEN
          LINE = LINE || 'rebuilt';
        ELSE
        BEGIN
          not_rebuilt = not_rebuilt + 1;
          IF (ix_step = 'INACTIVE') THEN
            LINE = LINE || 'NOT rebuilt, still built on the old answers: the engine refused ALTER INDEX '
                   || ix_sql || ' INACTIVE (' || why || ')';
          ELSE IF (ix_unique = 1) THEN
            LINE = LINE || 'NOT rebuilt, left inactive: a UNIQUE index whose keys now collide (' || why
                   || '); change the rows that now give the same key, then ALTER INDEX ' || ix_sql || ' ACTIVE';
          ELSE
            LINE = LINE || 'NOT rebuilt, left inactive: the engine refused ALTER INDEX ' || ix_sql
                   || ' ACTIVE (' || why || ')';
        END
      END
      LINE = SUBSTRING(LINE FROM 1 FOR 250);
      SUSPEND;
    END
  END
  -- A CHECK constraint or a computed column over a changed function now
  -- sees its new answers.
  k = 1;
  WHILE (k <= done) DO
  BEGIN
    fn = RDB$GET_CONTEXT('USER_SESSION', )" + done_n + R"( || k);
    FOR SELECT DISTINCT )" + dependent_words() + R"(
        FROM RDB$DEPENDENCIES d
        WHERE d.RDB$DEPENDED_ON_NAME = :fn AND d.RDB$DEPENDED_ON_TYPE = 15
          AND d.RDB$PACKAGE_NAME IS NULL AND d.RDB$DEPENDENT_TYPE IN (2, 3)
        INTO :dependent
    DO
      IF (dependent STARTING WITH 'CHECK constraint ' OR dependent STARTING WITH 'computed column ') THEN
      BEGIN
        LINE = SUBSTRING(dependent || ' calls ' || fn || )" + sql_literal(": it now gets " + change) + R"(
                         FROM 1 FOR 250);
        SUSPEND;
      END
    k = k + 1;
  END
)";
}

// Fills in only what the drop scripts have in common. The caller still sets selection, signature,
// context, none and failure before print_walk. verb is also the name shown in a refusal, even when
// `statement` replaces it in the EXECUTE STATEMENT.
Walk drop_walk(const std::string& verb, const std::string& statement, const std::string& then)
{
    Walk walk;
    walk.variables = R"(  DECLARE used_by VARCHAR(250) CHARACTER SET UTF8;
  DECLARE dependent VARCHAR(150) CHARACTER SET UTF8;
  DECLARE more INTEGER;
  DECLARE code INTEGER;
)";
    // A dependency on a packaged function of the same name is the package's
    // (RDB$PACKAGE_NAME), not this function's.
    walk.act = R"(    IF (why IS NULL) THEN
    BEGIN
      used_by = NULL;
      more = 0;
      FOR SELECT DISTINCT )" + dependent_words() + R"(
          FROM RDB$DEPENDENCIES d
          WHERE d.RDB$DEPENDED_ON_NAME = :fn AND d.RDB$DEPENDED_ON_TYPE = 15
            AND d.RDB$PACKAGE_NAME IS NULL
          INTO :dependent
      DO
        IF (used_by IS NULL) THEN
          used_by = dependent;
        ELSE IF (CHAR_LENGTH(used_by) + 2 + CHAR_LENGTH(dependent) <= 150) THEN
          used_by = used_by || ', ' || dependent;
        ELSE
          more = more + 1;
      IF (used_by IS NOT NULL) THEN
        why = 'used by ' || used_by;
      IF (more > 0) THEN
        why = why || ' and ' || more || ' more';
    END
    IF (why IS NULL) THEN
    BEGIN
      EXECUTE STATEMENT )" + (statement.empty() ? sql_literal(verb + " ") : statement) + R"( || sql_name;
)" + then + R"(      WHEN ANY DO
)" + engine_refusal(verb) + R"(    END
)";
    // done is a PSQL expression and carries its own apostrophes, whereas not_done, verb and
    // commit_failed are plain words that print_walk turns into literals.
    walk.done = "'dropped'";
    walk.not_done = "NOT dropped: ";
    walk.verb = "dropped";
    // Tested in the printing block with :fn set to the first function changed. If it is still in
    // RDB$FUNCTIONS the COMMIT was undone. A packaged function of the same name does not count, as
    // it may rightly remain.
    walk.committed = "NOT EXISTS (SELECT 1 FROM RDB$FUNCTIONS f WHERE f.RDB$FUNCTION_NAME = :fn "
                     "AND f.RDB$PACKAGE_NAME IS NULL)";
    walk.commit_failed = "with the error printed above";
    return walk;
}

// Writes three blocks that share nothing but session variables, which outlive the COMMIT and the
// ROLLBACK between them. The first does the work and stores lines and counts, the second prints
// them and stores a failure text, and the third raises that text as an error. Nothing is run here:
// the script goes to standard output.
void print_walk(const Walk& walk)
{
    // Builds the quoted name of a session variable from the walk's context: with context X,
    // "_LINES" gives 'X_LINES'. Names ending in "_", such as "_LINE_" and "_DONE_", get a number
    // appended in PSQL.
    const auto variable = [&](const char* name) { return sql_literal(walk.context + name); };
    const std::string verb = sql_literal(walk.verb);
    // The selection is placed after an AND without parentheses, so one with an OR at its top level
    // must bring its own. The walk moves on by name through fn_before, and fn is cleared before
    // each fetch so that finding no row ends it. A refusal sets left_alone to pending, which makes
    // the script fail; extra still runs then, as it stands outside that IF. _LINES is stored last,
    // so a NULL there means the block stopped early. The test of `committed` is guarded by done >
    // 0, since _DONE_1 names nothing from this run when nothing was changed.
    const std::string script = R"(SET HEADING OFF;
SET TERM ^ ;
EXECUTE BLOCK
AS
  DECLARE line VARCHAR(250) CHARACTER SET UTF8;
  DECLARE lines INTEGER = 0;
  DECLARE done INTEGER = 0;
  DECLARE pending INTEGER;
  DECLARE others INTEGER;
  DECLARE read_only SMALLINT;
  DECLARE refusal VARCHAR(250) CHARACTER SET UTF8;
  DECLARE db_dialect SMALLINT;
  DECLARE fn VARCHAR(63) CHARACTER SET UTF8;
  DECLARE fn_before VARCHAR(63) CHARACTER SET UTF8 = '';
  DECLARE ep VARCHAR(255) CHARACTER SET UTF8;
  DECLARE sig VARCHAR(250) CHARACTER SET UTF8;
  DECLARE sql_name VARCHAR(130) CHARACTER SET UTF8;
  DECLARE name_rest VARCHAR(63) CHARACTER SET UTF8;
  DECLARE quote_at INTEGER;
  DECLARE why VARCHAR(250) CHARACTER SET UTF8;
  DECLARE found INTEGER = 0;
  DECLARE left_alone INTEGER = 0;
  DECLARE ignored INTEGER;
)" + walk.variables + R"(BEGIN
  -- Unset until the visit is over: the printing block then knows this
  -- block stopped.
  ignored = RDB$SET_CONTEXT('USER_SESSION', )" + variable("_LINES") + R"(, NULL);
  ignored = RDB$SET_CONTEXT('USER_SESSION', )" + variable("_FAILED") + R"(, NULL);
  -- EXECUTE STATEMENT reads its text in the database's dialect.
  SELECT MON$SQL_DIALECT, MON$READ_ONLY FROM MON$DATABASE INTO :db_dialect, :read_only;
)" + walk.before + R"(  SELECT COUNT(*) FROM (
    SELECT )" + walk.signature + R"( AS sig
    FROM RDB$FUNCTIONS f
    WHERE f.RDB$PACKAGE_NAME IS NULL
      AND )" + walk.selection + R"()
  WHERE sig IS NOT NULL
  INTO :pending;
  -- A function changed while another attachment has a request over it
  -- cached can leave that attachment's next call spinning in the engine:
  -- nothing changes while another user attachment is connected (the
  -- engine's own, such as the garbage collector's, are system ones).
  SELECT COUNT(*) FROM MON$ATTACHMENTS a
  WHERE a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND COALESCE(a.MON$SYSTEM_FLAG, 0) = 0
  INTO :others;
  IF (pending > 0 AND read_only = 1) THEN
    refusal = 'the database is read-only: nothing was ' || )" + verb + R"( || '; make it writable '
              || '(gfix -mode read_write DATABASE) and run the script again';
  ELSE IF (pending > 0 AND others > 0) THEN
    refusal = SUBSTRING('the database is in use: ' || others || ' other attachment'
              || IIF(others = 1, CAST(' is' AS VARCHAR(5)), CAST('s are' AS VARCHAR(5)))
              || ' connected, so nothing was ' || )" + verb + R"( || '; disconnect the applications or take '
              || 'the database to yourself (gfix -shut single -force 60 DATABASE; gfix -online DATABASE '
              || 'afterwards), then run the script again' FROM 1 FOR 250);
)" + walk.probe + R"(  IF (refusal IS NOT NULL) THEN
  BEGIN
    line = refusal;
)" + keep_line(walk) + R"(    left_alone = pending;
  END
  -- One function at a time, in name order: no cursor stays open on the
  -- system tables that the statements change.
  ELSE WHILE (1 = 1) DO
  BEGIN
    fn = NULL;
    SELECT FIRST 1 fn, ep, sig FROM (
      SELECT TRIM(TRAILING FROM f.RDB$FUNCTION_NAME) AS fn, )" + walk.entry_point + R"( AS ep,
        )" + walk.signature + R"( AS sig
      FROM RDB$FUNCTIONS f
      WHERE f.RDB$PACKAGE_NAME IS NULL
        AND )" + walk.selection + R"()
    WHERE sig IS NOT NULL AND fn > :fn_before
    ORDER BY fn
    INTO :fn, :ep, :sig;
    IF (fn IS NULL) THEN LEAVE;
    fn_before = fn;
    found = found + 1;
    why = NULL;
    -- The name as a statement writes it.
)" + quote_name("sql_name", "fn") + R"(    IF (sql_name IS NULL) THEN
      why = 'a dialect-1 database cannot name it in a statement';
)" + walk.act + R"(    IF (why IS NULL) THEN
    BEGIN
      line = SUBSTRING(fn || ' (' || ep || '): ' || )" + walk.done + R"( FROM 1 FOR 250);
      done = done + 1;
      ignored = RDB$SET_CONTEXT('USER_SESSION', )" + variable("_DONE_") + R"( || done, fn);
    END
    ELSE
    BEGIN
      left_alone = left_alone + 1;
      line = SUBSTRING(fn || ' (' || ep || '): ' || )" + sql_literal(walk.not_done) + R"( || why
                       FROM 1 FOR 250);
    END
)" + keep_line(walk) + R"(  END
)" + walk.extra + R"(  IF (found = 0 AND pending = 0) THEN
  BEGIN
    line = )" + sql_literal(walk.none) + R"(;
)" + keep_line(walk) + R"(  END
  ignored = RDB$SET_CONTEXT('USER_SESSION', )" + variable("_DONE") + R"(, done);
  ignored = RDB$SET_CONTEXT('USER_SESSION', )" + variable("_LEFT") + R"(, left_alone);
  ignored = RDB$SET_CONTEXT('USER_SESSION', )" + variable("_TRANSACTION") + R"(, CURRENT_TRANSACTION);
  ignored = RDB$SET_CONTEXT('USER_SESSION', )" + variable("_LINES") + R"(, lines);
END^
COMMIT^

-- The lines, once the COMMIT is done. A COMMIT that failed leaves either
-- the same transaction going on (a trigger on the COMMIT refused it) or,
-- where isql undid it, the first function changed as it was: either way
-- one line says that nothing changed, and the ROLLBACK after this block
-- undoes what is left.
EXECUTE BLOCK RETURNS (LINE VARCHAR(250) CHARACTER SET UTF8)
AS
  DECLARE lines INTEGER;
  DECLARE done INTEGER;
  DECLARE left_alone INTEGER;
  DECLARE not_rebuilt INTEGER = 0;
  DECLARE i INTEGER;
  DECLARE fn VARCHAR(63) CHARACTER SET UTF8;
  DECLARE why VARCHAR(250) CHARACTER SET UTF8;
  DECLARE db_dialect SMALLINT;
  DECLARE name_rest VARCHAR(63) CHARACTER SET UTF8;
  DECLARE quote_at INTEGER;
  DECLARE failed VARCHAR(100) CHARACTER SET UTF8;
  DECLARE ignored INTEGER;
)" + walk.after_variables + R"(BEGIN
  SELECT MON$SQL_DIALECT FROM MON$DATABASE INTO :db_dialect;
  lines = CAST(RDB$GET_CONTEXT('USER_SESSION', )" + variable("_LINES") + R"() AS INTEGER);
  done = CAST(RDB$GET_CONTEXT('USER_SESSION', )" + variable("_DONE") + R"() AS INTEGER);
  left_alone = CAST(RDB$GET_CONTEXT('USER_SESSION', )" + variable("_LEFT") + R"() AS INTEGER);
  fn = RDB$GET_CONTEXT('USER_SESSION', )" + variable("_DONE_1") + R"();
  IF (lines IS NULL) THEN
  BEGIN
    LINE = 'nothing was ' || )" + verb + R"( || ': the script stopped on the error printed above';
    SUSPEND;
    failed = 'nothing was ' || )" + verb + R"( || ', see the error above';
  END
  -- Compared as text: dialect 1 has no BIGINT.
  ELSE IF (RDB$GET_CONTEXT('USER_SESSION', )" + variable("_TRANSACTION") + R"() = '' || CURRENT_TRANSACTION
           OR (done > 0 AND NOT ()" + walk.committed + R"())) THEN
  BEGIN
    LINE = SUBSTRING('nothing was ' || )" + verb + R"( || ': the COMMIT failed ' || )" +
                             sql_literal(walk.commit_failed) + R"( FROM 1 FOR 250);
    SUSPEND;
    failed = 'nothing was ' || )" + verb + R"( || ': the COMMIT failed, see the lines above';
  END
  ELSE
  BEGIN
    i = 1;
    WHILE (i <= lines) DO
    BEGIN
      LINE = RDB$GET_CONTEXT('USER_SESSION', )" + variable("_LINE_") + R"( || i);
      SUSPEND;
      i = i + 1;
    END
)" + walk.after + R"(    IF (left_alone > 0) THEN
      failed = SUBSTRING()" + sql_literal(walk.failure) + R"( || left_alone || ', see the lines above'
                         FROM 1 FOR 100);
    ELSE IF (not_rebuilt > 0) THEN
      failed = 'indexes not rebuilt: ' || not_rebuilt || ', see the lines above';
  END
  ignored = RDB$SET_CONTEXT('USER_SESSION', )" + variable("_FAILED") + R"(, failed);
END^
-- The printing block changed nothing itself (the indexes were rebuilt in
-- transactions of their own).
ROLLBACK^

-- Fails, and so makes isql exit with status 1, when a function above was
-- left as it was. The message is the text of a failed conversion, the one
-- error a block can raise with a text of its own and no exception declared
-- in the database (a BOOLEAN takes up to 100 characters of text).
EXECUTE BLOCK
AS
  DECLARE failed_text VARCHAR(100) CHARACTER SET UTF8;
  DECLARE failed BOOLEAN;
BEGIN
  failed_text = RDB$GET_CONTEXT('USER_SESSION', )" + variable("_FAILED") + R"();
  IF (failed_text IS NOT NULL) THEN
    failed = CAST(failed_text AS BOOLEAN);
END^
SET TERM ; ^
SET HEADING ON;
)";
    // fputs and not printf: the script contains % characters, in the SIMILAR TO pattern for one,
    // which printf would read as formats.
    std::fputs(script.c_str(), stdout);
}

}  // namespace zbddl
