// The scripts that work on what a database declares (the switch to the
// external routines and the two drop scripts) share one shape, written here:
// an EXECUTE BLOCK visits each function of the module that the database
// declares, whatever its name, writes the statement for it, runs it with
// EXECUTE STATEMENT and prints one line per function; after COMMIT a second
// block fails when a function was left as it was, so that isql's exit status
// tells a script that did everything from one that did not.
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

namespace zbddl {

std::string legacy_functions(const Catalogue& catalogue, const std::string& module_name)
{
    // SIMILAR TO's own characters in the module name stand for themselves.
    std::string name;
    for (char c : module_name) {
        if (std::string_view("[]()|^-+*%_?{}\\").find(c) != std::string_view::npos) name += '\\';
        name += c;
    }
    std::set<std::string> entry_points;
    for (const Declaration& d : catalogue.declarations) entry_points.insert(d.entry_point);
    // A few to a line.
    const std::string indent = "\n          ";
    std::string list;
    size_t line_start = 0;
    for (const std::string& e : entry_points) {
        const std::string item = sql_literal(e);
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

std::string routines_of(const std::string& udr_module)
{
    return "f.RDB$ENGINE_NAME = 'UDR' AND TRIM(f.RDB$ENTRYPOINT) STARTING WITH " +
           sql_literal(udr_module + "!");
}

namespace {

// A catalogue type in the words the switch compares: text without its length.
std::string kind(const std::string& type)
{
    return type.rfind("CSTRING(", 0) == 0 ? "CSTRING" : type;
}

}  // namespace

std::string signature_table(const Catalogue& catalogue)
{
    std::map<std::string, std::string> signatures;
    for (const Declaration& d : catalogue.declarations) {
        std::string s;
        for (const std::string& a : d.arguments) s += (s.empty() ? "" : ", ") + kind(a);
        s += (s.empty() ? "RETURNS " : " RETURNS ") + kind(d.result);
        if (!d.mode.empty()) s += " " + d.mode;
        const auto [at, fresh] = signatures.emplace(d.entry_point, s);
        if (!fresh && at->second != s) {
            std::fprintf(stderr, "zbudf-ddl: the catalogue gives %s two signatures\n",
                         d.entry_point.c_str());
            return "";
        }
    }
    std::string table = "CASE TRIM(f.RDB$ENTRYPOINT)\n";
    for (const auto& [entry_point, s] : signatures)
        table += "          WHEN " + sql_literal(entry_point) + " THEN " + sql_literal(s) + "\n";
    return table + "        END";
}

Walk drop_walk(const std::string& verb)
{
    Walk walk;
    walk.variables = R"(  DECLARE used_by VARCHAR(250) CHARACTER SET UTF8;
  DECLARE dependent VARCHAR(100) CHARACTER SET UTF8;
  DECLARE more INTEGER;
)";
    // A view names the function in its columns' computed sources (type 3,
    // the column's own domain) as well as in its own record; either way the
    // line names the view. CASE pads its shorter literals with blanks: each
    // word is trimmed.
    walk.act = R"(    IF (why IS NULL) THEN
    BEGIN
      used_by = NULL;
      more = 0;
      FOR SELECT DISTINCT COALESCE(
            (SELECT FIRST 1
               TRIM(TRAILING FROM CASE WHEN r.RDB$VIEW_BLR IS NULL THEN 'table' ELSE 'view' END)
               || ' ' || TRIM(TRAILING FROM r.RDB$RELATION_NAME)
             FROM RDB$RELATION_FIELDS rf
             JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME
             WHERE d.RDB$DEPENDENT_TYPE = 3 AND rf.RDB$FIELD_SOURCE = d.RDB$DEPENDENT_NAME),
            TRIM(TRAILING FROM CASE d.RDB$DEPENDENT_TYPE
              WHEN 0 THEN 'table' WHEN 1 THEN 'view' WHEN 2 THEN 'trigger'
              WHEN 3 THEN 'domain' WHEN 5 THEN 'procedure' WHEN 6 THEN 'index'
              WHEN 9 THEN 'domain' WHEN 15 THEN 'function' WHEN 18 THEN 'package'
              WHEN 19 THEN 'package body'
              ELSE 'object of type ' || d.RDB$DEPENDENT_TYPE
            END) || ' ' || TRIM(TRAILING FROM d.RDB$DEPENDENT_NAME))
          FROM RDB$DEPENDENCIES d
          WHERE d.RDB$DEPENDED_ON_NAME = :fn AND d.RDB$DEPENDED_ON_TYPE = 15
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
      EXECUTE STATEMENT ')" + verb + R"( ' || sql_name;
      WHEN ANY DO
        why = 'the engine refused )" + verb + R"(: SQLCODE ' || SQLCODE || ', GDSCODE ' || GDSCODE;
    END
)";
    walk.done = "'dropped'";
    walk.not_done = "NOT dropped: ";
    return walk;
}

void print_walk(const Walk& walk)
{
    const std::string context = sql_literal(walk.context);
    const std::string script = R"(SET HEADING OFF;
SET TERM ^ ;
EXECUTE BLOCK RETURNS (LINE VARCHAR(250) CHARACTER SET UTF8)
AS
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
  ignored = RDB$SET_CONTEXT('USER_SESSION', )" + context + R"(, NULL);
  -- EXECUTE STATEMENT reads its text in the database's dialect.
  SELECT MON$SQL_DIALECT FROM MON$DATABASE INTO :db_dialect;
)" + walk.before + R"(  -- One function at a time, in name order: no cursor stays open on the
  -- system tables that the statements change.
  WHILE (1 = 1) DO
  BEGIN
    fn = NULL;
    SELECT FIRST 1 fn, ep, sig FROM (
      SELECT TRIM(TRAILING FROM f.RDB$FUNCTION_NAME) AS fn, TRIM(f.RDB$ENTRYPOINT) AS ep,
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
    -- The name as a statement writes it: in dialect 3 a quoted identifier,
    -- double quotes doubled; dialect 1 has no quoted names, so there only a
    -- plain upper-case name can be written.
    sql_name = NULL;
    IF (db_dialect = 3) THEN
    BEGIN
      sql_name = '"';
      name_rest = fn;
      quote_at = POSITION('"' IN name_rest);
      WHILE (quote_at > 0) DO
      BEGIN
        sql_name = sql_name || SUBSTRING(name_rest FROM 1 FOR quote_at) || '"';
        name_rest = SUBSTRING(name_rest FROM quote_at + 1);
        quote_at = POSITION('"' IN name_rest);
      END
      sql_name = sql_name || name_rest || '"';
    END
    ELSE IF (fn SIMILAR TO '[A-Z][A-Z0-9_$]*') THEN
      sql_name = fn;
    ELSE
      why = 'a dialect-1 database cannot name it in a statement';
)" + walk.act + R"(    IF (why IS NULL) THEN
      LINE = SUBSTRING(fn || ' (' || ep || '): ' || )" + walk.done + R"( FROM 1 FOR 250);
    ELSE
    BEGIN
      left_alone = left_alone + 1;
      LINE = SUBSTRING(fn || ' (' || ep || '): ' || )" + sql_literal(walk.not_done) + R"( || why
                       FROM 1 FOR 250);
    END
    SUSPEND;
  END
  IF (found = 0) THEN
  BEGIN
    LINE = )" + sql_literal(walk.none) + R"(;
    SUSPEND;
  END
)" + walk.after + R"(  ignored = RDB$SET_CONTEXT('USER_SESSION', )" + context + R"(, left_alone);
END^
COMMIT^

-- Fails, and so makes isql exit with status 1, when a function above was
-- left as it was. The message is the text of a failed conversion, the one
-- error a block can raise with a text of its own and no exception declared
-- in the database (a BOOLEAN takes up to 100 characters of text).
EXECUTE BLOCK
AS
  DECLARE left_alone INTEGER;
  DECLARE failed BOOLEAN;
BEGIN
  left_alone = CAST(RDB$GET_CONTEXT('USER_SESSION', )" + context + R"() AS INTEGER);
  IF (left_alone > 0) THEN
    failed = CAST(SUBSTRING()" + sql_literal(walk.failure) + R"( || left_alone
                            || ', see the lines above' FROM 1 FOR 100) AS BOOLEAN);
END^
SET TERM ; ^
SET HEADING ON;
)";
    std::fputs(script.c_str(), stdout);
}

}  // namespace zbddl
