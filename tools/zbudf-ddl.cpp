// zbudf-ddl: writes the Firebird script that declares (or, with --drop,
// drops) every function a zbUdf module describes in its catalogue.
//
// The module is loaded by path and asked through its own getparam and getudf
// entry points, so the script always matches the module it was made from.
//
//   zbudf-ddl [--drop] [--module-name NAME] MODULE_PATH
//   zbudf-ddl --udr [--drop | --alter] [--module-name NAME] MODULE_PATH
//
// With --udr the script declares the same functions as external routines of
// the module libzbUdr.so (CREATE FUNCTION ... EXTERNAL NAME 'zbUdr!entry'
// ENGINE UDR), text as VARCHAR(n) where the catalogue says CSTRING(n);
// --drop drops them, and --alter turns functions already declared as legacy
// UDFs into those external routines in place (ALTER FUNCTION), which keeps
// the views and procedures that use them.
//
// Exit status: 0 on success, 1 when the module cannot be loaded or a
// catalogue text cannot be read, 2 on a usage error.
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using getparam_fn = int32_t (*)(const int32_t*);
using getudf_fn = const char* (*)(const uint32_t*);

// More entries than any catalogue will hold; a module answering more is
// taken as broken rather than read without end.
constexpr int32_t max_entries = 4096;

// Words Firebird 3 reserves: a function of such a name must be declared and
// called as a quoted identifier.
constexpr const char* reserved_words[] = {
    "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN",
    "BIGINT", "BIT_LENGTH", "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR",
    "CHAR_LENGTH", "CHARACTER", "CHARACTER_LENGTH", "CHECK", "CLOSE", "COLLATE", "COLUMN",
    "COMMIT", "CONNECT", "CONSTRAINT", "CORR", "COUNT", "COVAR_POP", "COVAR_SAMP", "CREATE",
    "CROSS", "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME",
    "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR", "DATE", "DAY",
    "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DELETING", "DETERMINISTIC",
    "DISCONNECT", "DISTINCT", "DOUBLE", "DROP", "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS",
    "EXTERNAL", "EXTRACT", "FALSE", "FETCH", "FILTER", "FLOAT", "FOR", "FOREIGN", "FROM",
    "FULL", "FUNCTION", "GDSCODE", "GLOBAL", "GRANT", "GROUP", "HAVING", "HOUR", "IN",
    "INDEX", "INNER", "INSENSITIVE", "INSERT", "INSERTING", "INT", "INTEGER", "INTO", "IS",
    "JOIN", "LEADING", "LEFT", "LIKE", "LONG", "LOWER", "MAX", "MAXIMUM_SEGMENT", "MERGE",
    "MIN", "MINUTE", "MONTH", "NATIONAL", "NATURAL", "NCHAR", "NO", "NOT", "NULL", "NUMERIC",
    "OCTET_LENGTH", "OF", "OFFSET", "ON", "ONLY", "OPEN", "OR", "ORDER", "OUTER", "OVER",
    "PARAMETER", "PLAN", "POSITION", "POST_EVENT", "PRECISION", "PRIMARY", "PROCEDURE",
    "RDB$DB_KEY", "RDB$RECORD_VERSION", "REAL", "RECORD_VERSION", "RECREATE", "RECURSIVE",
    "REFERENCES", "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2",
    "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY", "RELEASE", "RETURN",
    "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT", "ROLLBACK", "ROW", "ROW_COUNT", "ROWS",
    "SAVEPOINT", "SCROLL", "SECOND", "SELECT", "SENSITIVE", "SET", "SIMILAR", "SMALLINT",
    "SOME", "SQLCODE", "SQLSTATE", "START", "STDDEV_POP", "STDDEV_SAMP", "SUM", "TABLE",
    "THEN", "TIME", "TIMESTAMP", "TO", "TRAILING", "TRIGGER", "TRIM", "TRUE", "UNION",
    "UNIQUE", "UNKNOWN", "UPDATE", "UPDATING", "UPPER", "USER", "USING", "VALUE", "VALUES",
    "VAR_POP", "VAR_SAMP", "VARCHAR", "VARIABLE", "VARYING", "VIEW", "WHEN", "WHERE",
    "WHILE", "WITH", "YEAR",
};

struct Declaration {
    std::string name;
    std::string entry_point;
    std::vector<std::string> arguments;
    std::string result;
    std::string mode;  // "BY VALUE", "FREE_IT" or empty
    std::string text;
};

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string collapse_blanks(std::string_view s)
{
    std::string out;
    for (char c : trim(s)) {
        bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (blank) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

bool is_identifier(std::string_view s)
{
    if (s.empty() || s.size() > 31) return false;
    if (!std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
    });
}

// SQL types a catalogue text may name, normalised to upper case with
// single blanks; nullopt for anything else.
std::optional<std::string> sql_type(std::string_view raw)
{
    std::string t = upper(collapse_blanks(raw));
    if (t == "INTEGER" || t == "SMALLINT" || t == "BIGINT" || t == "DOUBLE PRECISION" ||
        t == "FLOAT" || t == "DATE" || t == "TIME" || t == "TIMESTAMP")
        return t;
    if (t.rfind("CSTRING(", 0) == 0 && t.back() == ')') {
        std::string digits = t.substr(8, t.size() - 9);
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return std::nullopt;
        long n = std::stol(digits);
        if (n < 1 || n > 32767) return std::nullopt;
        return "CSTRING(" + std::to_string(n) + ")";
    }
    return std::nullopt;
}

// Splits "NAME ENTRY [ARG, ...] RETURNS TYPE [BY VALUE | FREE_IT]".
std::optional<Declaration> parse(std::string_view text, std::string& why)
{
    Declaration d;
    d.text = std::string(text);
    std::string s = collapse_blanks(text);
    std::string u = upper(s);

    size_t first = s.find(' ');
    if (first == std::string::npos) return why = "no entry point after the name", std::nullopt;
    d.name = upper(s.substr(0, first));
    size_t second = s.find(' ', first + 1);
    d.entry_point = s.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                    : second - first - 1);
    if (!is_identifier(d.name)) return why = "bad function name '" + d.name + "'", std::nullopt;
    if (!is_identifier(d.entry_point))
        return why = "bad entry point '" + d.entry_point + "'", std::nullopt;
    if (second == std::string::npos) return why = "no RETURNS clause", std::nullopt;

    size_t returns = std::string::npos;
    for (size_t at = second; (at = u.find(" RETURNS", at)) != std::string::npos; ++at) {
        size_t end = at + 8;
        if (end == u.size() || u[end] == ' ') {
            returns = at;
            break;
        }
    }
    if (returns == std::string::npos) return why = "no RETURNS clause", std::nullopt;

    std::string_view args = trim(std::string_view(s).substr(second, returns - second));
    while (!args.empty()) {
        size_t comma = args.find(',');
        std::string_view arg = trim(args.substr(0, comma));
        auto type = sql_type(arg);
        if (!type) return why = "bad argument type '" + std::string(arg) + "'", std::nullopt;
        d.arguments.push_back(*type);
        if (comma == std::string_view::npos) break;
        args = args.substr(comma + 1);
        if (trim(args).empty()) return why = "empty argument after a comma", std::nullopt;
    }

    std::string tail = upper(trim(std::string_view(s).substr(returns + 8)));
    for (const char* mode : {"BY VALUE", "FREE_IT"}) {
        std::string m = std::string(" ") + mode;
        if (tail.size() > m.size() && tail.compare(tail.size() - m.size(), m.size(), m) == 0) {
            d.mode = mode;
            tail.resize(tail.size() - m.size());
            break;
        }
    }
    auto result = sql_type(tail);
    if (!result) return why = "bad result type '" + tail + "'", std::nullopt;
    d.result = *result;
    bool text_result = d.result.rfind("CSTRING", 0) == 0;
    if (d.mode == "BY VALUE" && text_result)
        return why = "a text result cannot be BY VALUE", std::nullopt;
    if (d.mode == "FREE_IT" && !text_result)
        return why = "FREE_IT on a result that is not text", std::nullopt;
    return d;
}

std::string sql_name(const std::string& name)
{
    for (const char* w : reserved_words)
        if (name == w) return "\"" + name + "\"";
    return name;
}

// A string literal for the script: quotes doubled, so no module name can
// end the literal early.
std::string sql_literal(std::string_view s)
{
    std::string out = "'";
    for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

void print_declaration(const Declaration& d, const std::string& module_name)
{
    std::printf("-- %s\n", d.text.c_str());
    std::printf("DECLARE EXTERNAL FUNCTION %s\n", sql_name(d.name).c_str());
    if (!d.arguments.empty()) {
        std::printf("  ");
        for (size_t i = 0; i < d.arguments.size(); ++i)
            std::printf("%s%s", i ? ", " : "", d.arguments[i].c_str());
        std::printf("\n");
    }
    std::printf("  RETURNS %s%s%s\n", d.result.c_str(), d.mode.empty() ? "" : " ",
                d.mode.c_str());
    std::printf("  ENTRY_POINT %s MODULE_NAME %s;\n\n", sql_literal(d.entry_point).c_str(),
                sql_literal(module_name).c_str());
}

// ---- External routines (--udr) ----------------------------------------------

// A catalogue type as an external routine's signature has it: the
// NUL-terminated CSTRING(n) of the legacy calling convention becomes
// VARCHAR(n), every other type stays as it is.
std::string udr_type(const std::string& type)
{
    if (type.rfind("CSTRING(", 0) == 0) return "VARCHAR(" + type.substr(8);
    return type;
}

// The parameters of an external routine need names: A, B, C, ... in order.
std::string udr_parameters(const Declaration& d)
{
    std::string out;
    for (size_t i = 0; i < d.arguments.size(); ++i) {
        if (i) out += ", ";
        out += static_cast<char>('A' + i);
        out += ' ';
        out += udr_type(d.arguments[i]);
    }
    return out.empty() ? out : " (" + out + ")";
}

// verb is CREATE or ALTER: the rest of the statement is the same.
void print_udr_definition(const Declaration& d, const std::string& module_name, const char* verb)
{
    std::printf("-- %s\n", d.text.c_str());
    std::printf("%s FUNCTION %s%s\n", verb, sql_name(d.name).c_str(), udr_parameters(d).c_str());
    std::printf("  RETURNS %s\n", udr_type(d.result).c_str());
    std::printf("  EXTERNAL NAME %s ENGINE UDR;\n\n",
                sql_literal(module_name + "!" + d.entry_point).c_str());
}

int usage()
{
    std::fprintf(stderr,
                 "usage: zbudf-ddl [--drop] [--module-name NAME] MODULE_PATH\n"
                 "       zbudf-ddl --udr [--drop | --alter] [--module-name NAME] MODULE_PATH\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool drop = false;
    bool udr = false;
    bool alter = false;
    std::string module_name;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--drop") {
            drop = true;
        } else if (a == "--udr") {
            udr = true;
        } else if (a == "--alter") {
            alter = true;
        } else if (a == "--module-name") {
            if (++i >= argc || argv[i][0] == '\0') return usage();
            module_name = argv[i];
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else if (path.empty()) {
            path = a;
        } else {
            return usage();
        }
    }
    if (path.empty()) return usage();
    if (alter && (!udr || drop)) return usage();
    if (module_name.empty()) module_name = udr ? "zbUdr" : "zbUdf";
    // dlopen searches the library path for a bare name; a path is meant here.
    if (path.find('/') == std::string::npos) path = "./" + path;

    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "zbudf-ddl: cannot load %s: %s\n", path.c_str(), dlerror());
        return 1;
    }
    auto getparam = reinterpret_cast<getparam_fn>(dlsym(module, "getparam"));
    auto getudf = reinterpret_cast<getudf_fn>(dlsym(module, "getudf"));
    if (!getparam || !getudf) {
        std::fprintf(stderr, "zbudf-ddl: %s has no catalogue (getparam and getudf)\n",
                     path.c_str());
        return 1;
    }

    const int32_t count_param = 2;
    int32_t count = getparam(&count_param);
    if (count < 0 || count > max_entries) {
        std::fprintf(stderr, "zbudf-ddl: %s reports %d catalogue entries\n", path.c_str(),
                     static_cast<int>(count));
        return 1;
    }

    std::vector<Declaration> declarations;
    std::set<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t index = static_cast<uint32_t>(i);
        const char* text = getudf(&index);
        std::string why;
        std::optional<Declaration> d;
        if (!text) {
            why = "no text";
        } else if (strnlen(text, 1024) == 1024) {
            why = "text longer than 1023 bytes";
        } else {
            d = parse(text, why);
            if (d && !names.insert(d->name).second) {
                why = "function " + d->name + " declared twice";
                d.reset();
            }
        }
        if (!d) {
            std::fprintf(stderr, "zbudf-ddl: catalogue entry %d cannot be read: %s\n",
                         static_cast<int>(i), why.c_str());
            return 1;
        }
        declarations.push_back(std::move(*d));
    }

    if (udr) {
        std::printf("-- %s the functions of the zbUdf catalogue as external routines of module\n"
                    "-- %s (file lib%s.so in the UDR folder), written by zbudf-ddl.\n",
                    drop ? "Drops" : alter ? "Turns declared legacy functions into" : "Declares",
                    module_name.c_str(), module_name.c_str());
    } else {
        std::printf("-- %s the functions of module %s, written by zbudf-ddl from its catalogue.\n",
                    drop ? "Drops" : "Declares", module_name.c_str());
    }
    std::printf("-- Run it with isql in the database that is to use them.\n\n");
    for (const Declaration& d : declarations) {
        if (udr && drop)
            std::printf("DROP FUNCTION %s;\n", sql_name(d.name).c_str());
        else if (udr)
            print_udr_definition(d, module_name, alter ? "ALTER" : "CREATE");
        else if (drop)
            std::printf("DROP EXTERNAL FUNCTION %s;\n", sql_name(d.name).c_str());
        else
            print_declaration(d, module_name);
    }
    std::printf("%sCOMMIT;\n", drop ? "\n" : "");
    return 0;
}
