// The verification job: a query listing the declarations of a database
// that differ from the module's catalogue.
//
// A declaration the engine trusts but the entry point does not match (a
// missing BY VALUE, an argument too few) can end the server process at the
// first call. The query lists such declarations, read from the system
// tables, without calling any of them.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "jobs.h"

namespace zbddl {

namespace {

struct Expected {
    int type;       // RDB$FIELD_TYPE
    int length;     // characters of a CSTRING, else 0
    int mechanism;  // RDB$MECHANISM: 0 by value, 1 by reference, -1 FREE_IT
};

std::optional<Expected> field_of(const std::string& type, int mechanism)
{
    static const std::pair<const char*, int> codes[] = {
        {"SMALLINT", 7}, {"INTEGER", 8}, {"FLOAT", 10}, {"DATE", 12}, {"TIME", 13},
        {"BIGINT", 16}, {"DOUBLE PRECISION", 27}, {"TIMESTAMP", 35}};
    for (const auto& [name, code] : codes)
        if (type == name) return Expected{code, 0, mechanism};
    if (type.rfind("CSTRING(", 0) == 0) return Expected{40, std::stoi(type.substr(8)), mechanism};
    return std::nullopt;
}

// The SQL text naming a field type, for columns t (type) and l (length).
std::string type_name_sql(const std::string& t, const std::string& l)
{
    return "CASE " + t +
           " WHEN 7 THEN 'SMALLINT' WHEN 8 THEN 'INTEGER' WHEN 10 THEN 'FLOAT'"
           " WHEN 12 THEN 'DATE' WHEN 13 THEN 'TIME' WHEN 16 THEN 'BIGINT'"
           " WHEN 27 THEN 'DOUBLE PRECISION' WHEN 35 THEN 'TIMESTAMP'"
           " WHEN 40 THEN 'CSTRING(' || " + l + " || ')' ELSE 'field type ' || " + t + " END";
}

std::string mechanism_name_sql(const std::string& m)
{
    return "CASE " + m +
           " WHEN 0 THEN 'BY VALUE' WHEN 1 THEN 'BY REFERENCE' WHEN -1 THEN 'FREE_IT'"
           " WHEN 2 THEN 'BY DESCRIPTOR' WHEN 5 THEN 'NULL' ELSE 'mechanism ' || " + m + " END";
}

// text with each {name} replaced by its value; the query's own text has no
// braces.
std::string fill(std::string_view text,
                 std::initializer_list<std::pair<std::string_view, std::string>> values)
{
    std::string out;
    while (!text.empty()) {
        const size_t open = text.find('{');
        out += text.substr(0, open);
        if (open == std::string_view::npos) break;
        const size_t close = text.find('}', open);
        const std::string_view name = text.substr(open + 1, close - open - 1);
        for (const auto& [key, value] : values)
            if (key == name) out += value;
        text.remove_prefix(close + 1);
    }
    return out;
}

// The script's header: what it lists and what it leaves out.
constexpr std::string_view header = R"(-- Lists every function declared on an entry point of module {module} whose
-- declaration differs from the module's catalogue: argument count, argument
-- types and lengths, result type, BY VALUE, FREE_IT. One row per difference;
-- no row when all agree. Written by zbudf-ddl --verify; it only reads the
-- system tables and calls no function. Run it with isql in the database.
-- Not listed: a text result declared longer than the catalogue's (the
-- module's texts end at a NUL within 255 bytes), and an argument declared
-- NULL (passed by reference, a null address for SQL NULL, which every
-- entry point reads as the zero value).

)";

// The query. x holds the expected fields, taken apart from the text {data}
// (see write_verify_query); n the argument count of each entry point; f the
// legacy functions declared on one of them, d their declared fields
// (position 0 the result). Each SELECT of the union lists one kind of
// difference.
constexpr std::string_view query = R"(WITH RECURSIVE
r (i) AS (
  SELECT 0 FROM RDB$DATABASE
  UNION ALL SELECT i + 1 FROM r WHERE i < {last_item}
),
x (ep, k, t, l, m) AS (
  SELECT TRIM({entry_point}), CAST({position} AS INTEGER), CAST({type} AS INTEGER),
         CAST({length} AS INTEGER), CAST({mechanism} AS INTEGER) - 1
  FROM r CROSS JOIN (SELECT CAST('{data}'
    AS VARCHAR({data_size}) CHARACTER SET ASCII) AS s FROM RDB$DATABASE) q
),
n (ep, nargs) AS (SELECT ep, MAX(k) FROM x GROUP BY ep),
f (name, ep, ret, cnt) AS (
  SELECT TRIM(fu.RDB$FUNCTION_NAME), TRIM(fu.RDB$ENTRYPOINT), fu.RDB$RETURN_ARGUMENT,
         (SELECT COUNT(*) FROM RDB$FUNCTION_ARGUMENTS a
          WHERE a.RDB$FUNCTION_NAME = fu.RDB$FUNCTION_NAME AND a.RDB$PACKAGE_NAME IS NULL
            AND a.RDB$ARGUMENT_POSITION > 0)
  FROM RDB$FUNCTIONS fu
  WHERE fu.RDB$LEGACY_FLAG = 1 AND fu.RDB$PACKAGE_NAME IS NULL
    AND TRIM(fu.RDB$ENTRYPOINT) IN (SELECT ep FROM n)
),
d (name, ep, k, t, l, m) AS (
  SELECT f.name, f.ep, a.RDB$ARGUMENT_POSITION, a.RDB$FIELD_TYPE,
         IIF(a.RDB$FIELD_TYPE = 40, COALESCE(a.RDB$CHARACTER_LENGTH, a.RDB$FIELD_LENGTH), 0),
         a.RDB$MECHANISM
  FROM f JOIN RDB$FUNCTION_ARGUMENTS a
    ON a.RDB$FUNCTION_NAME = f.name AND a.RDB$PACKAGE_NAME IS NULL
)
SELECT CAST(FUNCTION_NAME AS VARCHAR(31)) AS FUNCTION_NAME,
       CAST(ENTRY_POINT AS VARCHAR(31)) AS ENTRY_POINT, CAST(DIFFERENCE AS VARCHAR(20)) AS DIFFERENCE,
       CAST(DECLARED AS VARCHAR(20)) AS DECLARED, CAST(EXPECTED AS VARCHAR(20)) AS EXPECTED
FROM (
  SELECT f.name AS FUNCTION_NAME, f.ep AS ENTRY_POINT, 'argument count' AS DIFFERENCE,
         CAST(f.cnt AS VARCHAR(20)) AS DECLARED, CAST(n.nargs AS VARCHAR(20)) AS EXPECTED,
         0 AS ORD
  FROM f JOIN n ON n.ep = f.ep WHERE f.cnt <> n.nargs
  UNION ALL
  SELECT f.name, f.ep, 'result', 'PARAMETER ' || f.ret, {expected_type}, 1
  FROM f JOIN x ON x.ep = f.ep AND x.k = 0 WHERE f.ret <> 0
  UNION ALL
  SELECT d.name, d.ep, {position_name} || ' type', {declared_type}, {expected_type}, 10 + 3 * d.k
  FROM d JOIN x ON x.ep = d.ep AND x.k = d.k WHERE d.t <> x.t
  UNION ALL
  SELECT d.name, d.ep, {position_name} || ' length', {declared_type}, {expected_type}, 11 + 3 * d.k
  FROM d JOIN x ON x.ep = d.ep AND x.k = d.k
  WHERE d.t = 40 AND x.t = 40 AND (d.l < x.l OR (d.k > 0 AND d.l > x.l))
  UNION ALL
  SELECT d.name, d.ep, {position_name} || ' passing', {declared_mechanism}, {expected_mechanism}, 12 + 3 * d.k
  FROM d JOIN x ON x.ep = d.ep AND x.k = d.k
  WHERE d.m <> x.m AND NOT (d.k > 0 AND d.m = 5 AND x.m = 1)
) ORDER BY FUNCTION_NAME, ORD;
)";

}  // namespace

int write_verify_query(const Request& request)
{
    const std::string& module_path = request.module_path;
    Catalogue catalogue = read_catalogue(module_path);
    if (!catalogue.error.empty()) {
        std::fprintf(stderr, "zbudf-ddl: %s\n", catalogue.error.c_str());
        return 1;
    }

    // One expected field per entry point and position (0 is the result).
    struct Row {
        std::string entry_point;
        int position;
        Expected field;
    };
    std::vector<Row> rows;
    std::map<std::string, std::vector<Expected>> signatures;
    size_t width = 1;
    for (const Declaration& d : catalogue.declarations) {
        std::vector<Expected> fields;
        int result_mechanism = d.mode == "BY VALUE" ? 0 : d.mode == "FREE_IT" ? -1 : 1;
        auto result = field_of(d.result, result_mechanism);
        if (!result || d.arguments.size() > 9) {
            std::fprintf(stderr, "zbudf-ddl: cannot check %s: %s\n", d.name.c_str(),
                         result ? "more than 9 arguments" : "unknown result type");
            return 1;
        }
        fields.push_back(*result);
        for (const std::string& a : d.arguments) fields.push_back(*field_of(a, 1));
        auto [at, fresh] = signatures.emplace(d.entry_point, fields);
        if (!fresh) {
            bool same = at->second.size() == fields.size();
            for (size_t i = 0; same && i < fields.size(); ++i)
                same = at->second[i].type == fields[i].type && at->second[i].length == fields[i].length &&
                       at->second[i].mechanism == fields[i].mechanism;
            if (!same) {
                std::fprintf(stderr, "zbudf-ddl: the catalogue declares %s twice, differently\n",
                             d.entry_point.c_str());
                return 1;
            }
            continue;
        }
        for (size_t i = 0; i < fields.size(); ++i)
            rows.push_back({d.entry_point, static_cast<int>(i), fields[i]});
        width = std::max(width, d.entry_point.size());
    }

    // The expected fields travel as one ASCII text of fixed-width items
    // (entry point, position, type, length, mechanism + 1) that a recursive
    // query takes apart: a few query contexts, however long the catalogue.
    const size_t item = width + 1 + 2 + 5 + 1;
    std::string data;
    for (const Row& r : rows) {
        // Positions are 0..9, types below 100, lengths below 32768 (sql_type).
        char fields[48];
        std::snprintf(fields, sizeof fields, "%1d%02d%05d%1d", r.position, r.field.type,
                      r.field.length, r.field.mechanism + 1);
        std::string ep = r.entry_point;
        ep.resize(width, ' ');
        data += ep + fields;
    }
    if (rows.empty() || rows.size() > 1000 || data.size() > 30000) {
        std::fprintf(stderr, "zbudf-ddl: %zu catalogue fields cannot be checked by one query\n",
                     rows.size());
        return 1;
    }
    // The SQL reading the field at offset of length characters from item r.i.
    auto at = [&](size_t offset, size_t length) {
        return "SUBSTRING(q.s FROM r.i * " + std::to_string(item) + " + " +
               std::to_string(offset + 1) + " FOR " + std::to_string(length) + ")";
    };

    std::fputs(fill(header, {{"module", module_path}}).c_str(), stdout);
    std::fputs(fill(query, {{"last_item", std::to_string(rows.size() - 1)},
                            {"entry_point", at(0, width)},
                            {"position", at(width, 1)},
                            {"type", at(width + 1, 2)},
                            {"length", at(width + 3, 5)},
                            {"mechanism", at(width + 8, 1)},
                            {"data", data},
                            {"data_size", std::to_string(data.size())},
                            {"expected_type", type_name_sql("x.t", "x.l")},
                            {"declared_type", type_name_sql("d.t", "d.l")},
                            {"expected_mechanism", mechanism_name_sql("x.m")},
                            {"declared_mechanism", mechanism_name_sql("d.m")},
                            {"position_name", "IIF(d.k = 0, 'result', 'argument ' || d.k)"}})
                   .c_str(),
               stdout);
    return 0;
}

}  // namespace zbddl
