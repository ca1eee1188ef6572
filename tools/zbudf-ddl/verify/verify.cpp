// The verification job: a script for isql that lists every declaration of a
// database that differs from what the module needs, and then fails.
//
// A declaration the engine trusts but the entry point does not match (a
// missing BY VALUE, an argument too few, an address taken for a number) can
// end the server process at the first call, or hand a server address to the
// client. The script finds such declarations in the system tables, without
// calling any of them: the legacy functions of the module against its
// catalogue and its other exports (signatures.cpp), and the external
// routines of the UDR module against the catalogue, which the routines
// follow.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jobs.h"
#include "sql/sql.h"
#include "verify/module_name.h"
#include "verify/signatures.h"

namespace zbddl {

namespace {

// text with each {name} replaced by its value; the templates below hold no
// other braces.
std::string fill(std::string_view text,
                 std::initializer_list<std::pair<std::string_view, std::string>> values)
{
    // Goes through the template once, from left to right. Values are appended to out and not
    // scanned again, so a brace inside a value, as a module path may have, is copied and not taken
    // for a placeholder.
    std::string out;
    while (!text.empty()) {
        const size_t open = text.find('{');
        // Copies the plain text before the brace. With no brace left, open is npos and substr
        // takes the whole remainder, after which the loop ends.
        out += text.substr(0, open);
        if (open == std::string_view::npos) break;
        // Relies on a closing brace for each opening one, which the two templates keep; name and
        // the cut below are both computed from its position.
        const size_t close = text.find('}', open);
        const std::string_view name = text.substr(open + 1, close - open - 1);
        // A name without an entry in values adds nothing and gives no message, so a new
        // placeholder in a template needs its entry in the matching call of write_verify_query. An
        // entry may serve several places, as any_type does.
        for (const auto& [key, value] : values)
            if (key == name) out += value;
        // Drops the text up to and including the closing brace, so the next search starts right
        // after the placeholder.
        text.remove_prefix(close + 1);
    }
    return out;
}

// The SQL list "a, b, c" of the codes.
std::string sql_list(std::initializer_list<int> codes)
{
    // The separator goes in front of each code but the first, so no comma is left over at the end:
    // the text types give "14, 37, 40", ready to stand inside IN ( ).
    std::string out;
    for (int c : codes) out += (out.empty() ? "" : ", ") + std::to_string(c);
    return out;
}

// A declared field's kind as the external routines take it: numbers convert
// into one another, texts into one another, nothing else into either.
const std::string text_types = sql_list({char_type, varchar_type, cstring_type});
// Dates, times, booleans and BLOBs are in neither list, so kind_sql calls them 'other'. A type
// added to FieldType that converts to numbers belongs here as well, or the query reports routines
// that use it.
const std::string number_types =
    sql_list({smallint_type, integer_type, float_type, d_float_type, bigint_type, decfloat16_type,
              decfloat34_type, int128_type, double_type});

// t is the text of an SQL expression such as ud.t, not a value. The CASE it returns serves twice
// in the query, for comparing the declared kind with the expected one and for showing the expected
// one. The wildcard types do not reach it as x.t: the query takes rows marked R there, and those
// come from the catalogue, whose fields have real types.
std::string kind_sql(const std::string& t)
{
    return "CASE WHEN " + t + " IN (" + text_types + ") THEN 'text' WHEN " + t + " IN (" +
           number_types + ") THEN 'number' ELSE 'other' END";
}

// The SQL text naming a field of type t, length l and scale s.
std::string type_name_sql(const std::string& t, const std::string& l, const std::string& s)
{
    // The names end up in the columns DECLARED and EXPECTED, cast to VARCHAR(24). TIMESTAMP WITH
    // TIME ZONE fills exactly 24 characters, so a longer name needs wider columns in the query.
    // type_of_argument_1 has no name here because the query's e part replaces it with the type
    // declared for argument 1.
    static const std::pair<int, const char*> names[] = {
        {smallint_type, "SMALLINT"}, {integer_type, "INTEGER"}, {float_type, "FLOAT"},
        {d_float_type, "D_FLOAT"}, {date_type, "DATE"}, {time_type, "TIME"},
        {bigint_type, "BIGINT"}, {boolean_type, "BOOLEAN"}, {decfloat16_type, "DECFLOAT(16)"},
        {decfloat34_type, "DECFLOAT(34)"}, {int128_type, "INT128"},
        {double_type, "DOUBLE PRECISION"}, {time_tz_type, "TIME WITH TIME ZONE"},
        {timestamp_tz_type, "TIMESTAMP WITH TIME ZONE"}, {timestamp_type, "TIMESTAMP"},
        {blob_type, "BLOB"}, {any_type, "any type"}, {any_type_but_blob, "any type but BLOB"}};
    // Kept apart from names because these get their length in parentheses, taken from l when the
    // query runs.
    static const std::pair<int, const char*> text_names[] = {
        {char_type, "CHAR"}, {varchar_type, "VARCHAR"}, {cstring_type, "CSTRING"}};
    // Must stay the first WHEN, since CASE takes the first that is true: a NUMERIC(9,2) is stored
    // as INTEGER with scale -2 and would otherwise be shown as INTEGER. For expected fields the
    // caller passes the constant 0 as s, so this branch never applies to them.
    std::string out = "CASE WHEN " + t + " IN (" + sql_list({smallint_type, integer_type, bigint_type, int128_type}) +
                      ") AND " + s + " < 0 THEN 'NUMERIC/DECIMAL'";
    // For CSTRING this adds WHEN d.t = 40 THEN 'CSTRING(' || d.l || ')', which shows CSTRING(255)
    // for a length of 255.
    for (const auto& [code, name] : text_names)
        out += " WHEN " + t + " = " + std::to_string(code) + " THEN '" + name + "(' || " + l + " || ')'";
    for (const auto& [code, name] : names)
        out += " WHEN " + t + " = " + std::to_string(code) + " THEN '" + name + "'";
    // A type code missing from both tables is shown by its number, so the row still tells what was
    // declared.
    return out + " ELSE 'field type ' || " + t + " END";
}

std::string mechanism_name_sql(const std::string& m)
{
    // These words are for the reader of the rows; the query compares the numeric codes. FREE_IT is
    // the negative one, written as WHEN -1.
    static const std::pair<int, const char*> names[] = {
        {by_value, "BY VALUE"}, {by_reference, "BY REFERENCE"}, {free_it, "FREE_IT"},
        {by_descriptor, "BY DESCRIPTOR"}, {null_by_reference, "NULL"}, {any_mechanism, "any"}};
    std::string out = "CASE " + m;
    for (const auto& [code, name] : names) out += " WHEN " + std::to_string(code) + " THEN '" + name + "'";
    // A mechanism without a name here is shown by its number, for example 'mechanism 3'.
    return out + " ELSE 'mechanism ' || " + m + " END";
}

// "-- " lines of at most 79 characters holding the words.
std::string comment_lines(const std::vector<std::string>& words)
{
    // The result starts with "--" and ends with a newline, even for an empty list. The header
    // template counts on this: its next comment line follows {entry_points} without a line break
    // of its own.
    std::string out, line = "--";
    for (const std::string& w : words) {
        // Counts the space before the word too. A line of 70 characters takes a word of 8 (70 + 1
        // + 8 = 79), while a word of 9 starts a new line. Words are not split, so one of more than
        // 76 characters makes a line longer than 79.
        if (line.size() + 1 + w.size() > 79) {
            out += line + "\n";
            line = "--";
        }
        line += " " + w;
    }
    // The last line is still in line and not yet in out, because the loop writes a line only when
    // the next word does not fit.
    return out + line + "\n";
}

// The script's header: what it checks, what it leaves out, how it ends.
constexpr std::string_view header = R"(-- Written by zbudf-ddl --verify for the module
--   {module}
-- It lists every declaration in the database that differs from what the
-- module needs, one row per difference, and then fails: isql exits with
-- status 1 after "conversion error from string" and the number of
-- differences. It prints nothing and succeeds when all agree. It only reads
-- the system tables and calls no function. Run it with isql in the database.
--
-- Legacy functions (DECLARE EXTERNAL FUNCTION) of MODULE_NAME
--   {module_names}
-- against the module's catalogue and its other entry points: the entry
-- point, argument count, argument types and lengths, result type, BY VALUE,
-- FREE_IT. The entry points:
{entry_points}-- Not listed: a text result declared longer than the module's (its texts
-- end at a NUL within 255 bytes), and an argument declared NULL (passed by
-- reference, a null address for SQL NULL, which every entry point reads as
-- the zero value).
--
-- External routines (ENGINE UDR, in packages too) of EXTERNAL NAME
--   {external_name}
-- against the routines of the UDR module, which follow the catalogue: the
-- routine, the argument count, and whether each argument and the result is
-- a number or a text. Not listed: a number of another type (SMALLINT,
-- INTEGER, BIGINT, NUMERIC, DECIMAL, FLOAT, DOUBLE PRECISION and Firebird
-- 4's DECFLOAT and INT128 convert into one another), and a text of another
-- length or character set (CHAR, VARCHAR).

)";

// The query, its parts named in its own comments. The expected fields
// travel as one ASCII text of fixed-width items (see write_verify_query):
// a few query contexts, however many fields.
constexpr std::string_view query = R"(SET TERM ^ ;
EXECUTE BLOCK RETURNS (
  FUNCTION_NAME VARCHAR(63), ENTRY_POINT VARCHAR(63), DIFFERENCE VARCHAR(20),
  DECLARED VARCHAR(24), EXPECTED VARCHAR(24))
AS
  DECLARE differences INTEGER = 0;
  DECLARE declarations INTEGER = 0;
  DECLARE last_name VARCHAR(63) = '';
  DECLARE message VARCHAR(52);
BEGIN
  FOR WITH RECURSIVE
  -- x: the fields the module's entry points have, one per item of the text
  -- q.s, which r numbers: the entry point (ep), R where the UDR module has a
  -- routine of that name (routine), the position (k, 0 the result), the
  -- field type (t), the characters of a text (l) and the mechanism (m); t
  -- {any_type} is any type, {any_type_but_blob} any but BLOB, {type_of_argument_1} argument 1's, and m {any_mechanism} any mechanism.
  -- n: each entry point's argument count.
  r (i) AS (
    SELECT 0 FROM RDB$DATABASE
    UNION ALL SELECT i + 1 FROM r WHERE i < {last_item}
  ),
  x (ep, routine, k, t, l, m) AS (
    SELECT TRIM({ep}), {routine}, CAST({k} AS INTEGER), CAST({t} AS INTEGER),
           CAST({l} AS INTEGER), CAST({m} AS INTEGER)
    FROM r CROSS JOIN (SELECT CAST('{data}'
      AS VARCHAR({data_size}) CHARACTER SET ASCII) AS s FROM RDB$DATABASE) q
  ),
  n (ep, routine, nargs) AS (SELECT ep, MAX(routine), MAX(k) FROM x GROUP BY ep),
  -- f: the legacy functions of the module, d their declared fields, e the
  -- fields expected of them.
  legacy (name, ep, ret, module) AS (
    SELECT fu.RDB$FUNCTION_NAME, TRIM(fu.RDB$ENTRYPOINT), fu.RDB$RETURN_ARGUMENT,
           TRIM(fu.RDB$MODULE_NAME)
    FROM RDB$FUNCTIONS fu
    WHERE fu.RDB$LEGACY_FLAG = 1 AND fu.RDB$PACKAGE_NAME IS NULL
  ),
  f (name, ep, ret, cnt) AS (
    SELECT TRIM(g.name), g.ep, g.ret,
           (SELECT COUNT(*) FROM RDB$FUNCTION_ARGUMENTS a
            WHERE a.RDB$FUNCTION_NAME = g.name AND a.RDB$PACKAGE_NAME IS NULL
              AND a.RDB$ARGUMENT_POSITION > 0)
    FROM legacy g
    WHERE {module_match}
  ),
  d (name, ep, k, t, l, s, m) AS (
    SELECT f.name, f.ep, a.RDB$ARGUMENT_POSITION, a.RDB$FIELD_TYPE,
           IIF(a.RDB$FIELD_TYPE IN ({text_types}),
               COALESCE(a.RDB$CHARACTER_LENGTH, a.RDB$FIELD_LENGTH), 0),
           a.RDB$FIELD_SCALE, a.RDB$MECHANISM
    FROM f JOIN RDB$FUNCTION_ARGUMENTS a
      ON a.RDB$FUNCTION_NAME = f.name AND a.RDB$PACKAGE_NAME IS NULL
  ),
  e (name, ep, k, t, l, m) AS (
    SELECT f.name, f.ep, x.k, IIF(x.t = {type_of_argument_1}, a1.t, x.t),
           IIF(x.t = {type_of_argument_1}, a1.l, x.l), x.m
    FROM f JOIN x ON x.ep = f.ep
      LEFT JOIN d a1 ON a1.name = f.name AND a1.k = 1
  ),
  -- u: the external routines of the UDR module, the routine named between
  -- the first '!' and an optional second one; ud their declared fields.
  external_name (name, fname, pname, ext, rest) AS (
    SELECT COALESCE(TRIM(fu.RDB$PACKAGE_NAME) || '.', '') || TRIM(fu.RDB$FUNCTION_NAME),
           fu.RDB$FUNCTION_NAME, fu.RDB$PACKAGE_NAME, TRIM(fu.RDB$ENTRYPOINT),
           SUBSTRING(TRIM(fu.RDB$ENTRYPOINT) FROM CHAR_LENGTH({udr_literal}) + 2)
    FROM RDB$FUNCTIONS fu
    WHERE fu.RDB$ENGINE_NAME = 'UDR' AND TRIM(fu.RDB$ENTRYPOINT) STARTING WITH {udr_literal} || '!'
  ),
  u (name, fname, pname, ext, routine, cnt) AS (
    SELECT g.name, g.fname, g.pname, SUBSTRING(g.ext FROM 1 FOR 63),
           IIF(POSITION('!' IN g.rest) = 0, g.rest, LEFT(g.rest, POSITION('!' IN g.rest) - 1)),
           (SELECT COUNT(*) FROM RDB$FUNCTION_ARGUMENTS a
            WHERE a.RDB$FUNCTION_NAME = g.fname AND a.RDB$PACKAGE_NAME IS NOT DISTINCT FROM g.pname
              AND a.RDB$ARGUMENT_POSITION > 0)
    FROM external_name g
  ),
  ud (name, ext, routine, k, t, l, s) AS (
    SELECT u.name, u.ext, u.routine, a.RDB$ARGUMENT_POSITION,
           COALESCE(a.RDB$FIELD_TYPE, fs.RDB$FIELD_TYPE), fs.RDB$CHARACTER_LENGTH, fs.RDB$FIELD_SCALE
    FROM u JOIN RDB$FUNCTION_ARGUMENTS a
      ON a.RDB$FUNCTION_NAME = u.fname AND a.RDB$PACKAGE_NAME IS NOT DISTINCT FROM u.pname
      LEFT JOIN RDB$FIELDS fs ON fs.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE
  )
  -- One SELECT per kind of difference.
  SELECT CAST(FUNCTION_NAME AS VARCHAR(63)), CAST(ENTRY_POINT AS VARCHAR(63)),
         CAST(DIFFERENCE AS VARCHAR(20)), CAST(DECLARED AS VARCHAR(24)), CAST(EXPECTED AS VARCHAR(24))
  FROM (
    SELECT f.name AS FUNCTION_NAME, f.ep AS ENTRY_POINT, 'entry point' AS DIFFERENCE,
           'not in the module' AS DECLARED, 'one of the module''s' AS EXPECTED, 0 AS ORD
    FROM f WHERE NOT EXISTS (SELECT * FROM n WHERE n.ep = f.ep)
    UNION ALL
    SELECT f.name, f.ep, 'argument count', CAST(f.cnt AS VARCHAR(20)), CAST(n.nargs AS VARCHAR(20)), 1
    FROM f JOIN n ON n.ep = f.ep WHERE f.cnt <> n.nargs
    UNION ALL
    SELECT f.name, f.ep, 'result', 'PARAMETER ' || f.ret, {e_type}, 2
    FROM f JOIN e ON e.name = f.name AND e.k = 0 WHERE f.ret <> 0
    UNION ALL
    SELECT d.name, d.ep, {d_position} || ' type', {d_type}, {e_type}, 10 + 3 * d.k
    FROM d JOIN e ON e.name = d.name AND e.k = d.k
    WHERE NOT (e.t = {any_type} OR (e.t = {any_type_but_blob} AND d.t <> {blob_type}) OR d.t = e.t)
    UNION ALL
    SELECT d.name, d.ep, {d_position} || ' length', {d_type}, {e_type}, 11 + 3 * d.k
    FROM d JOIN e ON e.name = d.name AND e.k = d.k
    WHERE d.t = e.t AND d.t IN ({text_types})
      AND (d.l < e.l OR (d.l > e.l AND (d.k > 0 OR d.t <> {cstring_type})))
    UNION ALL
    SELECT d.name, d.ep, {d_position} || ' passing', {d_mechanism}, {e_mechanism}, 12 + 3 * d.k
    FROM d JOIN e ON e.name = d.name AND e.k = d.k
    WHERE e.m <> {any_mechanism} AND d.m <> e.m
      AND NOT (d.k > 0 AND d.m = {null_by_reference} AND e.m = {by_reference})
    UNION ALL
    SELECT u.name, u.ext, 'routine', 'not in the module', 'one of the module''s', 0
    FROM u WHERE NOT EXISTS (SELECT * FROM n WHERE n.ep = u.routine AND n.routine = 'R')
    UNION ALL
    SELECT u.name, u.ext, 'argument count', CAST(u.cnt AS VARCHAR(20)), CAST(n.nargs AS VARCHAR(20)), 1
    FROM u JOIN n ON n.ep = u.routine AND n.routine = 'R' WHERE u.cnt <> n.nargs
    UNION ALL
    SELECT ud.name, ud.ext, {ud_position} || ' kind', {ud_type}, 'any ' || {x_kind}, 10 + 3 * ud.k
    FROM ud JOIN x ON x.ep = ud.routine AND x.routine = 'R' AND x.k = ud.k
    WHERE {ud_kind} <> {x_kind}
  ) ORDER BY FUNCTION_NAME, ORD
  INTO :FUNCTION_NAME, :ENTRY_POINT, :DIFFERENCE, :DECLARED, :EXPECTED
  DO BEGIN
    differences = differences + 1;
    IF (FUNCTION_NAME IS DISTINCT FROM last_name) THEN declarations = declarations + 1;
    last_name = FUNCTION_NAME;
    SUSPEND;
  END
  -- The rows are out: fail with their count, so that isql exits with status 1.
  -- The engine shows a text it cannot convert if it has 52 characters at most.
  IF (differences > 0) THEN
  BEGIN
    message = SUBSTRING(differences || IIF(differences = 1, ' difference in ', ' differences in ') ||
                        declarations || IIF(declarations = 1, ' declaration', ' declarations') ||
                        ', listed above' FROM 1 FOR 52);
    differences = CAST(message AS INTEGER);
  END
END^
SET TERM ; ^
)";

}  // namespace

// Reads the catalogue, turns it into signatures, packs their fields into one text and prints the
// header and the query around it. The checks that return 1 all come before the first output to
// stdout, so a refused module leaves no half-written script there; their messages go to standard
// error. The database is not touched here: the comparison happens when isql runs the script.
int write_verify_query(const Request& request)
{
    const std::string& module_path = request.module_path;
    Catalogue catalogue = read_catalogue(module_path);
    if (!catalogue.error.empty()) {
        std::fprintf(stderr, "zbudf-ddl: %s\n", catalogue.error.c_str());
        return 1;
    }
    const std::optional<std::vector<Signature>> checked = signatures_of(catalogue);
    // signatures_of has already written its message, so none is added here.
    if (!checked) return 1;
    const std::vector<Signature>& signatures = *checked;

    // One item per field of each entry point, fixed-width: see the query.
    size_t width = 1;
    // Counts the fields of all signatures, results included: an entry point with two arguments
    // adds 3. The query needs one item for each.
    size_t fields = 0;
    std::vector<std::string> entry_points;
    for (const Signature& s : signatures) {
        // The longest entry point name sets the width of the name column for all items. Equal
        // widths let the SQL find item i by multiplication instead of searching for separators.
        width = std::max(width, s.entry_point.size());
        fields += s.fields.size();
        // Keeps the order of signatures_of, so the header lists the catalogue's entry points first
        // and the module's other exports after them.
        entry_points.push_back(s.entry_point);
    }
    // Two things grow with the fields: the recursion of r in the query, one step per item, and the
    // data text, which has to fit a single Firebird VARCHAR of less than 32 KB. With names of up
    // to 20 characters an item takes 32, so the second limit allows 937 fields.
    if (fields > 1000 || fields * (width + 12) > 30000) {
        std::fprintf(stderr, "zbudf-ddl: %zu catalogue fields cannot be checked by one query\n", fields);
        return 1;
    }
    std::string data;
    for (const Signature& s : signatures) {
        // k is the position as the system tables count it for these functions: 0 is the result,
        // which signatures_of puts first, and the arguments follow from 1.
        for (size_t k = 0; k < s.fields.size(); ++k) {
            // Positions 0..9, types below 1000, lengths below 32768, mechanisms -1..9.
            const Field& f = s.fields[k];
            char item[64];
            // After the padded name come the flag (1 character), the position (1), the type (3),
            // the length (5) and the mechanism (2), 12 in all. A CSTRING(255) result with FREE_IT
            // on a routine ends its item in "R0 40  255-1". These widths, the 12 in the size check
            // and in item, and the offsets passed to column must change together.
            std::snprintf(item, sizeof item, "%-*s%c%1zu%3d%5d%2d", static_cast<int>(width),
                          s.entry_point.c_str(), s.routine ? 'R' : 'L', k, f.type, f.length,
                          f.mechanism);
            // Items follow one another without a separator, so an item of any other length would
            // shift all those after it.
            data += item;
        }
    }
    // The same sum as in the size check: the name column and the 12 characters after it.
    const size_t item = width + 12;
    // The SQL reading the column at offset, of length characters, of item r.i.
    auto column = [&](size_t offset, size_t length) {
        // Offsets count from 0 as in the item, while SQL's SUBSTRING counts from 1, hence the + 1.
        // With a width of 20 the type column (offset 22, length 3) becomes SUBSTRING(q.s FROM r.i
        // * 32 + 23 FOR 3).
        return "SUBSTRING(q.s FROM r.i * " + std::to_string(item) + " + " + std::to_string(offset + 1) +
               " FOR " + std::to_string(length) + ")";
    };

    // Legacy declarations name the module by its file, as the server opens
    // it (verify/module_name.h).
    const ModuleNameMatch module_match = module_name_match("g.module", module_path);
    // An empty module_name stands for the default name. The result is used in the header's example
    // and in the query's filter, so both speak of the same module.
    const std::string udr_module = request.module_name.empty() ? udr_module_name : request.module_name;

    // Makes the start of the DIFFERENCE text, to which the query adds ' type', ' length', '
    // passing' or ' kind'. The longest, 'argument 9 passing', has 18 characters and fits the
    // column's 20. The query also sorts by k: the type, length and passing rows of argument 2 get
    // the order numbers 16, 17 and 18.
    const auto position = [](const std::string& k) { return "IIF(" + k + " = 0, 'result', 'argument ' || " + k + ")"; };
    // The path goes through comment_text because a newline in it would end the comment line and
    // leave the rest to run as SQL. In external_name the word routine only shows where a routine's
    // name stands after the '!'.
    std::fputs(fill(header, {{"module", comment_text(module_path)},
                             {"module_names", module_match.described},
                             {"entry_points", comment_lines(entry_points)},
                             {"external_name", sql_literal(udr_module + "!routine")}})
                   .c_str(),
               stdout);
    // r counts from 0, so its last item is fields - 1: 3 fields give the items 0, 1 and 2. The
    // names d.t, e.m, ud.k and the like are aliases inside the query template, as is the g.module
    // given to module_name_match, so renaming one there means changing it here too. The data
    // stands between the template's own quotes without passing through sql_literal, so entry point
    // names must be ASCII and hold no quote.
    std::fputs(fill(query, {{"last_item", std::to_string(fields - 1)},
                            {"ep", column(0, width)},
                            {"routine", column(width, 1)},
                            {"k", column(width + 1, 1)},
                            {"t", column(width + 2, 3)},
                            {"l", column(width + 5, 5)},
                            {"m", column(width + 10, 2)},
                            {"data", data},
                            {"data_size", std::to_string(data.size())},
                            {"module_match", module_match.condition},
                            {"udr_literal", sql_literal(udr_module)},
                            {"text_types", text_types},
                            {"type_of_argument_1", std::to_string(type_of_argument_1)},
                            {"any_type", std::to_string(any_type)},
                            {"any_type_but_blob", std::to_string(any_type_but_blob)},
                            {"blob_type", std::to_string(blob_type)},
                            {"cstring_type", std::to_string(cstring_type)},
                            {"any_mechanism", std::to_string(any_mechanism)},
                            {"null_by_reference", std::to_string(null_by_reference)},
                            {"by_reference", std::to_string(by_reference)},
                            {"d_position", position("d.k")},
                            {"ud_position", position("ud.k")},
                            {"d_type", type_name_sql("d.t", "d.l", "d.s")},
                            {"e_type", type_name_sql("e.t", "e.l", "0")},
                            {"ud_type", type_name_sql("ud.t", "ud.l", "ud.s")},
                            {"d_mechanism", mechanism_name_sql("d.m")},
                            {"e_mechanism", mechanism_name_sql("e.m")},
                            {"ud_kind", kind_sql("ud.t")},
                            {"x_kind", kind_sql("x.t")}})
                   .c_str(),
               stdout);
    // Says that the script was produced, not that the declarations agree; that answer is the exit
    // status of isql when the script runs.
    return 0;
}

}  // namespace zbddl
