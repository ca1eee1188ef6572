// zbudf-ddl: writes the Firebird script that declares (or, with --drop,
// drops) every function a zbUdf module describes in its catalogue.
//
// The module is loaded by path and asked through its own getparam and getudf
// entry points, so the script always matches the module it was made from.
//
//   zbudf-ddl [--drop] [--module-name NAME] [--charset NAME] MODULE_PATH
//   zbudf-ddl --udr [--drop | --alter] [--module-name NAME] [--charset NAME] MODULE_PATH
//
// With --charset every text argument and text result is declared in that
// character set, so that the engine converts the caller's text to it before
// the call and the result back from it afterwards.
//
// With --udr the script declares the same functions as external routines of
// the module libzbUdr.so (CREATE FUNCTION ... EXTERNAL NAME 'zbUdr!entry'
// ENGINE UDR), text as VARCHAR(n) where the catalogue says CSTRING(n);
// --drop drops them, and --alter turns functions already declared as legacy
// UDFs into those external routines in place (ALTER FUNCTION), which keeps
// the views and procedures that use them.
//
//   zbudf-ddl --check MODULE_PATH [--conf FIREBIRD_CONF] [--udr-module PATH]
//   zbudf-ddl --verify MODULE_PATH
//
// --check diagnoses why a server may refuse the module, a line per finding;
// --verify writes a query listing the declarations of a database that
// differ from the catalogue.
//
// Exit status: 0 on success, 1 when the module cannot be loaded, a
// catalogue text cannot be read or a check fails, 2 on a usage error.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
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

// The character sets Firebird 3 knows, as RDB$CHARACTER_SETS lists them.
constexpr const char* character_sets[] = {
    "NONE", "OCTETS", "ASCII", "UNICODE_FSS", "UTF8", "SJIS_0208", "EUCJ_0208", "DOS737",
    "DOS437", "DOS850", "DOS865", "DOS860", "DOS863", "DOS775", "DOS858", "DOS862", "DOS864",
    "NEXT", "ISO8859_1", "ISO8859_2", "ISO8859_3", "ISO8859_4", "ISO8859_5", "ISO8859_6",
    "ISO8859_7", "ISO8859_8", "ISO8859_9", "ISO8859_13", "KSC_5601", "DOS852", "DOS857",
    "DOS861", "DOS866", "DOS869", "CYRL", "WIN1250", "WIN1251", "WIN1252", "WIN1253",
    "WIN1254", "BIG_5", "GB_2312", "WIN1255", "WIN1256", "WIN1257", "KOI8R", "KOI8U",
    "WIN1258", "TIS620", "GBK", "CP943C", "GB18030",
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

// The name of a character set Firebird 3 knows, in upper case; nullopt for
// any other text.
std::optional<std::string> character_set(std::string_view raw)
{
    std::string name = upper(raw);
    for (const char* known : character_sets)
        if (name == known) return name;
    return std::nullopt;
}

// A catalogue type as the script declares it: a text type (CSTRING(n), or
// any other text type a writer passes) gets the CHARACTER SET clause when a
// character set was chosen; every other type is written as it is.
std::string declared_type(const std::string& type, const std::string& charset)
{
    bool text = type.rfind("CSTRING(", 0) == 0 || type.rfind("VARCHAR(", 0) == 0 ||
                type.rfind("CHAR(", 0) == 0;
    if (!text || charset.empty()) return type;
    return type + " CHARACTER SET " + charset;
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

void print_declaration(const Declaration& d, const std::string& module_name,
                       const std::string& charset)
{
    std::printf("-- %s\n", d.text.c_str());
    std::printf("DECLARE EXTERNAL FUNCTION %s\n", sql_name(d.name).c_str());
    if (!d.arguments.empty()) {
        std::printf("  ");
        for (size_t i = 0; i < d.arguments.size(); ++i)
            std::printf("%s%s", i ? ", " : "", declared_type(d.arguments[i], charset).c_str());
        std::printf("\n");
    }
    std::printf("  RETURNS %s%s%s\n", declared_type(d.result, charset).c_str(),
                d.mode.empty() ? "" : " ",
                d.mode.c_str());
    std::printf("  ENTRY_POINT %s MODULE_NAME %s;\n\n", sql_literal(d.entry_point).c_str(),
                sql_literal(module_name).c_str());
}

// What a module says of itself: loaded tells whether dlopen took it; error
// is empty when every catalogue entry was read.
struct Catalogue {
    bool loaded = false;
    std::vector<Declaration> declarations;
    std::string error;
};

// Loads the module and reads its catalogue through getparam and getudf. The
// module stays loaded: the texts it returned live in it.
Catalogue read_catalogue(std::string path)
{
    Catalogue c;
    // dlopen searches the library path for a bare name; a path is meant here.
    if (path.find('/') == std::string::npos) path = "./" + path;

    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        c.error = "cannot load " + path + ": " + (why ? why : "unknown reason");
        return c;
    }
    c.loaded = true;
    auto getparam = reinterpret_cast<getparam_fn>(dlsym(module, "getparam"));
    auto getudf = reinterpret_cast<getudf_fn>(dlsym(module, "getudf"));
    if (!getparam || !getudf) {
        c.error = path + " has no catalogue (getparam and getudf)";
        return c;
    }

    const int32_t count_param = 2;
    int32_t count = getparam(&count_param);
    if (count < 0 || count > max_entries) {
        c.error = path + " reports " + std::to_string(count) + " catalogue entries";
        return c;
    }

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
            c.error = "catalogue entry " + std::to_string(i) + " cannot be read: " + why;
            c.declarations.clear();
            return c;
        }
        c.declarations.push_back(std::move(*d));
    }
    return c;
}

// ---- --check: why a server may refuse the module ---------------------------
// Each finding is one line with a verdict; a failed one says what to change.

#ifndef ZBUDF_FB_CONF_DIR
#define ZBUDF_FB_CONF_DIR ""
#endif
#ifndef ZBUDF_FB_PLUGINS_DIR
#define ZBUDF_FB_PLUGINS_DIR ""
#endif
#ifndef ZBUDF_UDR_INSTALL_DIR
#define ZBUDF_UDR_INSTALL_DIR ""
#endif

constexpr const char udr_module_file[] = "libzbUdr.so";

enum class Verdict { ok, fail, skip };

struct Finding {
    Verdict verdict;
    std::string what;
    std::string fix;
};

void report(const Finding& f)
{
    const char* mark = f.verdict == Verdict::ok ? "[ ok ]" : f.verdict == Verdict::fail ? "[FAIL]" : "[ -- ]";
    std::printf("%s %s\n", mark, f.what.c_str());
    if (!f.fix.empty()) std::printf("       fix: %s\n", f.fix.c_str());
}

// First line of `fb_config OPTION`, or the fallback when that does not answer
// with an absolute path (fb_config missing, or an option it lacks).
std::string fb_config_dir(const char* option, const char* fallback)
{
    std::string command = std::string("fb_config ") + option + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[4096];
        if (std::fgets(line, sizeof line, p)) out = std::string(trim(line));
        pclose(p);
    }
    if (out.empty() || out[0] != '/' || out.find(' ') != std::string::npos) return fallback;
    return out;
}

// The canonical form of an existing path; the path itself otherwise.
std::string canonical(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(path, ec);
    return ec ? std::filesystem::path(path).lexically_normal().string() : p.string();
}

std::string absolute_under(const std::string& root, std::string_view path)
{
    std::filesystem::path p{std::string(path)};
    if (p.is_relative()) p = std::filesystem::path(root) / p;
    return canonical(p.string());
}

struct ConfLine {
    int number;
    std::string key;  // upper case
    std::string value;
    std::string text;
};

// The active settings of a Firebird configuration file, in file order:
// "Key = Value" lines, '#' starting a comment.
std::optional<std::vector<ConfLine>> read_conf(const std::string& file, std::string& why)
{
    std::ifstream in(file);
    if (!in) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<ConfLine> lines;
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        std::string_view line = raw;
        line = line.substr(0, line.find('#'));
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key = upper(trim(line.substr(0, eq)));
        if (key.empty()) continue;
        lines.push_back({number, key, std::string(trim(line.substr(eq + 1))),
                         std::string(trim(raw))});
    }
    return lines;
}

// Does the server's UdfAccess let MODULE_NAME 'zbUdf' find the module?
Finding check_udf_access(const std::string& conf_file, const std::string& root,
                         const std::string& module_path)
{
    const std::string module_dir = canonical(std::filesystem::path(module_path).parent_path().string());
    const std::string wanted = "UdfAccess = Restrict " + module_dir;
    std::string why;
    auto lines = read_conf(conf_file, why);
    if (!lines)
        return {Verdict::fail, "UdfAccess: cannot read " + conf_file + ": " + why,
                "give the server's firebird.conf with --conf FILE"};

    // The server takes the first active line of a setting and ignores the rest.
    const ConfLine* setting = nullptr;
    for (const ConfLine& l : *lines)
        if (l.key == "UDFACCESS") {
            setting = &l;
            break;
        }
    std::string value = setting ? setting->value : "Restrict UDF";
    std::string where = setting ? conf_file + " line " + std::to_string(setting->number) + ": " +
                                      setting->text
                                : conf_file + ": no UdfAccess line, so Restrict UDF";
    std::string fix_line = setting ? "replace line " + std::to_string(setting->number) +
                                         " (the server reads only the first UdfAccess line) with: " +
                                         wanted
                                   : "add the line: " + wanted;
    std::string_view v = trim(value);
    size_t blank = v.find_first_of(" \t");
    std::string mode = upper(v.substr(0, blank));
    std::string_view rest = blank == std::string_view::npos ? std::string_view{} : trim(v.substr(blank));

    if (mode == "FULL")
        return {Verdict::ok, "UdfAccess: " + where + " allows every directory", ""};
    if (mode == "NONE")
        return {Verdict::fail, "UdfAccess: " + where + ": the server calls no external function",
                fix_line};
    if (mode != "RESTRICT")
        return {Verdict::fail, "UdfAccess: " + where + ": not None, Full or Restrict", fix_line};

    std::string listed;
    std::string tree;
    while (!rest.empty()) {
        size_t semi = rest.find(';');
        std::string_view entry = trim(rest.substr(0, semi));
        rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        if (entry.empty()) continue;
        std::string dir = absolute_under(root, entry);
        if (dir == module_dir)
            return {Verdict::ok, "UdfAccess: " + where + " allows " + module_dir, ""};
        if (module_dir.size() > dir.size() && module_dir.compare(0, dir.size(), dir) == 0 &&
            module_dir[dir.size()] == '/')
            tree = dir;
        listed += (listed.empty() ? "" : ", ") + dir;
    }
    if (!tree.empty())
        return {Verdict::fail,
                "UdfAccess: " + where + ": " + module_dir + " lies under " + tree +
                    ", but MODULE_NAME 'zbUdf' is looked for in the listed directories only",
                "move the module into " + tree + ", or add " + module_dir +
                    " to that line after a ';'"};
    return {Verdict::fail,
            "UdfAccess: " + where + " allows " + (listed.empty() ? "no directory" : listed) +
                ", not " + module_dir,
            fix_line + (listed.empty() ? "" : " (or keep the others: Restrict " + listed + "; " +
                                                  module_dir + ")")};
}

// The directories of the UDR engine's UDR_config block in plugins.conf.
std::optional<std::vector<std::string>> udr_paths(const std::string& plugins_conf,
                                                  const std::string& root,
                                                  const std::string& plugins_dir,
                                                  std::string& why)
{
    std::ifstream in(plugins_conf);
    if (!in) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::string> paths;
    bool in_block = false, seen = false;
    std::string raw;
    while (std::getline(in, raw)) {
        std::string_view line = trim(std::string_view(raw).substr(0, raw.find('#')));
        std::string u = upper(line);
        if (!in_block) {
            size_t eq = u.find('=');
            if (eq != std::string::npos && trim(std::string_view(u).substr(0, eq)) == "CONFIG" &&
                trim(std::string_view(u).substr(eq + 1)).substr(0, 10) == "UDR_CONFIG") {
                in_block = seen = true;
            }
            continue;
        }
        if (line.find('}') != std::string_view::npos) in_block = false;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos || upper(trim(line.substr(0, eq))).find("PATH") == std::string::npos)
            continue;
        std::string value(trim(line.substr(eq + 1, line.find('}') == std::string_view::npos
                                                       ? std::string_view::npos
                                                       : line.find('}') - eq - 1)));
        for (const auto& [macro, dir] : {std::pair<std::string, std::string>{"$(dir_plugins)", plugins_dir},
                                         {"$(root)", root}}) {
            size_t at = value.find(macro);
            if (at != std::string::npos) value.replace(at, macro.size(), dir);
        }
        paths.push_back(absolute_under(root, value));
    }
    if (!seen) {
        why = "no UDR_config block";
        return std::nullopt;
    }
    return paths;
}

// Is the UDR module, where it is installed, where the UDR engine looks?
Finding check_udr_module(const std::string& plugins_conf, const std::string& root,
                         const std::string& plugins_dir, std::string udr_module, bool given)
{
    if (!given) {
        const std::string dir = ZBUDF_UDR_INSTALL_DIR[0] ? ZBUDF_UDR_INSTALL_DIR : plugins_dir + "/udr";
        udr_module = dir + "/" + udr_module_file;
    }
    std::error_code ec;
    if (!std::filesystem::exists(udr_module, ec)) {
        if (given)
            return {Verdict::fail, "UDR module: " + udr_module + " does not exist", ""};
        return {Verdict::skip, "UDR module: none installed at " + udr_module + " (external routines not in use)", ""};
    }
    std::string module = canonical(udr_module);
    std::string dir = std::filesystem::path(module).parent_path().string();
    if (std::filesystem::path(udr_module).filename() != udr_module_file)
        return {Verdict::fail, "UDR module: " + udr_module + " is not named " + udr_module_file,
                std::string("EXTERNAL NAME 'zbUdr!...' loads ") + udr_module_file + ": rename it"};
    std::string why;
    auto paths = udr_paths(plugins_conf, root, plugins_dir, why);
    if (!paths)
        return {Verdict::fail, "UDR module: cannot read the UDR path of " + plugins_conf + ": " + why,
                "give the server's firebird.conf with --conf FILE; its plugins.conf lies beside it"};
    std::string listed;
    for (const std::string& p : *paths) {
        if (p == dir) return {Verdict::ok, "UDR module: " + module + " lies in the UDR path " + p, ""};
        listed += (listed.empty() ? "" : ", ") + p;
    }
    return {Verdict::fail,
            "UDR module: " + module + " is not in the UDR path of " + plugins_conf + " (" +
                (listed.empty() ? "none" : listed) + ")",
            "move " + std::string(udr_module_file) + " into " + (listed.empty() ? "that path" : listed) +
                ", or set path = " + dir + " in its UDR_config block"};
}

// Seconds since the epoch at which process PID started; nullopt when /proc
// does not tell. Boot time has whole seconds only: the value may be up to
// one second early.
std::optional<double> process_start(const std::string& pid)
{
    std::ifstream stat_file("/proc/" + pid + "/stat");
    std::string stat;
    if (!std::getline(stat_file, stat)) return std::nullopt;
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) ticks = std::strtoull(field.c_str(), nullptr, 10);
    std::ifstream proc_stat("/proc/stat");
    std::string line;
    long long boot = -1;
    while (std::getline(proc_stat, line))
        if (line.rfind("btime ", 0) == 0) boot = std::atoll(line.c_str() + 6);
    long tick = sysconf(_SC_CLK_TCK);
    if (boot < 0 || tick <= 0 || ticks == 0) return std::nullopt;
    return static_cast<double>(boot) + static_cast<double>(ticks) / static_cast<double>(tick);
}

// Has every running server that reads CONF_FILE started after its last
// change? A server reads firebird.conf only when it starts.
Finding check_restart(const std::string& conf_file, const std::string& default_conf)
{
    struct stat st {};
    if (::stat(conf_file.c_str(), &st) != 0) return {Verdict::skip, "restart: no file to compare", ""};
    const double changed = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    const std::string wanted = canonical(conf_file);
    std::vector<std::string> stale, current;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        std::error_code link_ec;
        auto exe = std::filesystem::read_symlink(entry.path() / "exe", link_ec);
        if (link_ec || exe.filename() != "firebird") continue;
        // The configuration root: FIREBIRD in its environment, else the packaged one.
        std::string conf = default_conf;
        std::ifstream environ_file(entry.path() / "environ", std::ios::binary);
        std::string var;
        while (std::getline(environ_file, var, '\0'))
            if (var.rfind("FIREBIRD=", 0) == 0) conf = var.substr(9) + "/firebird.conf";
        if (canonical(conf) != wanted) continue;
        auto started = process_start(pid);
        if (!started) continue;
        // Two seconds of slack for the whole-second boot time.
        (changed > *started + 2.0 ? stale : current).push_back(pid);
    }
    if (!stale.empty()) {
        std::string pids;
        for (const std::string& p : stale) pids += (pids.empty() ? "" : ", ") + p;
        return {Verdict::fail, "restart: the server (pid " + pids + ") started before " + conf_file +
                                   " last changed and still runs on the old settings",
                "restart it: systemctl restart firebird3.0, or service firebird3.0 restart"};
    }
    if (!current.empty())
        return {Verdict::ok, "restart: the server (pid " + current.front() + ") started after " + conf_file +
                                 " last changed", ""};
    return {Verdict::skip, "restart: no running server found that reads " + conf_file +
                               " (or its process is not readable by this user)", ""};
}

int run_check(const std::string& module_path, std::string conf_file, const std::string& udr_module)
{
    std::vector<Finding> findings;
    Catalogue catalogue = read_catalogue(module_path);
    const std::string shown = canonical(module_path);
    if (!catalogue.loaded) {
        findings.push_back({Verdict::fail, "module: " + catalogue.error,
                            "install the module there (cmake --install), built for this machine"});
        findings.push_back({Verdict::skip, "catalogue: not read", ""});
    } else {
        findings.push_back({Verdict::ok, "module: " + shown + " loads", ""});
        if (catalogue.error.empty())
            findings.push_back({Verdict::ok, "catalogue: " + std::to_string(catalogue.declarations.size()) +
                                                 " entries read", ""});
        else
            findings.push_back({Verdict::fail, "catalogue: " + catalogue.error,
                                "rebuild and reinstall the module"});
    }
    if (std::filesystem::path(module_path).stem() != "zbUdf")
        findings.push_back({Verdict::fail, "module: the file is not named zbUdf.so",
                            "MODULE_NAME 'zbUdf' loads zbUdf.so: rename it, or write the "
                            "declarations with --module-name"});

    std::string root;
    std::string conf_dir = fb_config_dir("--confdir", ZBUDF_FB_CONF_DIR);
    if (conf_dir.empty()) conf_dir = "/etc/firebird";
    const std::string default_conf = conf_dir + "/firebird.conf";
    if (conf_file.empty()) {
        conf_file = default_conf;
        root = conf_dir;
    } else {
        root = canonical(std::filesystem::absolute(conf_file).parent_path().string());
    }
    const std::string plugins_dir = fb_config_dir("--pluginsdir", ZBUDF_FB_PLUGINS_DIR);
    findings.push_back(check_udf_access(conf_file, root, module_path));
    const std::string plugins_conf = (std::filesystem::path(conf_file).parent_path() / "plugins.conf").string();
    findings.push_back(check_udr_module(plugins_conf, root, plugins_dir, udr_module, !udr_module.empty()));
    findings.push_back(check_restart(conf_file, default_conf));

    bool failed = false;
    for (const Finding& f : findings) {
        report(f);
        failed = failed || f.verdict == Verdict::fail;
    }
    std::printf("%s\n", failed ? "Some checks failed: change what they say, then restart the server."
                               : "All checks passed.");
    std::printf("The server reads firebird.conf only when it starts: after a change restart it\n"
                "(service firebird3.0 restart, or systemctl restart firebird3.0 under systemd).\n");
    return failed ? 1 : 0;
}

// ---- --verify: declarations that differ from the catalogue -----------------
// A declaration the engine trusts but the entry point does not match (a
// missing BY VALUE, an argument too few) can end the server process at the
// first call. The script lists such declarations, read from the system
// tables, without calling any of them.

struct Expected {
    int type;    // RDB$FIELD_TYPE
    int length;  // characters of a CSTRING, else 0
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

int run_verify(const std::string& module_path)
{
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
    auto at = [&](size_t offset, size_t length) {
        return "SUBSTRING(q.s FROM r.i * " + std::to_string(item) + " + " +
               std::to_string(offset + 1) + " FOR " + std::to_string(length) + ")";
    };
    const std::string x_type = type_name_sql("x.t", "x.l"), d_type = type_name_sql("d.t", "d.l");
    const std::string x_mech = mechanism_name_sql("x.m"), d_mech = mechanism_name_sql("d.m");
    const std::string pos_name = "IIF(d.k = 0, 'result', 'argument ' || d.k)";

    std::printf(
        "-- Lists every function declared on an entry point of module %s whose\n"
        "-- declaration differs from the module's catalogue: argument count, argument\n"
        "-- types and lengths, result type, BY VALUE, FREE_IT. One row per difference;\n"
        "-- no row when all agree. Written by zbudf-ddl --verify; it only reads the\n"
        "-- system tables and calls no function. Run it with isql in the database.\n"
        "-- Not listed: a text result declared longer than the catalogue's (the\n"
        "-- module's texts end at a NUL within 255 bytes), and an argument declared\n"
        "-- NULL (passed by reference, a null address for SQL NULL, which every\n"
        "-- entry point reads as the zero value).\n\n",
        module_path.c_str());
    std::printf(
        "WITH RECURSIVE\n"
        "r (i) AS (\n"
        "  SELECT 0 FROM RDB$DATABASE\n"
        "  UNION ALL SELECT i + 1 FROM r WHERE i < %zu\n"
        "),\n"
        "x (ep, k, t, l, m) AS (\n"
        "  SELECT TRIM(%s), CAST(%s AS INTEGER), CAST(%s AS INTEGER),\n"
        "         CAST(%s AS INTEGER), CAST(%s AS INTEGER) - 1\n"
        "  FROM r CROSS JOIN (SELECT CAST('%s'\n"
        "    AS VARCHAR(%zu) CHARACTER SET ASCII) AS s FROM RDB$DATABASE) q\n"
        "),\n",
        rows.size() - 1, at(0, width).c_str(), at(width, 1).c_str(), at(width + 1, 2).c_str(),
        at(width + 3, 5).c_str(), at(width + 8, 1).c_str(), data.c_str(), data.size());
    std::printf(
        "n (ep, nargs) AS (SELECT ep, MAX(k) FROM x GROUP BY ep),\n"
        "f (name, ep, ret, cnt) AS (\n"
        "  SELECT TRIM(fu.RDB$FUNCTION_NAME), TRIM(fu.RDB$ENTRYPOINT), fu.RDB$RETURN_ARGUMENT,\n"
        "         (SELECT COUNT(*) FROM RDB$FUNCTION_ARGUMENTS a\n"
        "          WHERE a.RDB$FUNCTION_NAME = fu.RDB$FUNCTION_NAME AND a.RDB$PACKAGE_NAME IS NULL\n"
        "            AND a.RDB$ARGUMENT_POSITION > 0)\n"
        "  FROM RDB$FUNCTIONS fu\n"
        "  WHERE fu.RDB$LEGACY_FLAG = 1 AND fu.RDB$PACKAGE_NAME IS NULL\n"
        "    AND TRIM(fu.RDB$ENTRYPOINT) IN (SELECT ep FROM n)\n"
        "),\n"
        "d (name, ep, k, t, l, m) AS (\n"
        "  SELECT f.name, f.ep, a.RDB$ARGUMENT_POSITION, a.RDB$FIELD_TYPE,\n"
        "         IIF(a.RDB$FIELD_TYPE = 40, COALESCE(a.RDB$CHARACTER_LENGTH, a.RDB$FIELD_LENGTH), 0),\n"
        "         a.RDB$MECHANISM\n"
        "  FROM f JOIN RDB$FUNCTION_ARGUMENTS a\n"
        "    ON a.RDB$FUNCTION_NAME = f.name AND a.RDB$PACKAGE_NAME IS NULL\n"
        ")\n");
    std::printf(
        "SELECT CAST(FUNCTION_NAME AS VARCHAR(31)) AS FUNCTION_NAME,\n"
        "       CAST(ENTRY_POINT AS VARCHAR(31)) AS ENTRY_POINT, CAST(DIFFERENCE AS VARCHAR(20)) AS DIFFERENCE,\n"
        "       CAST(DECLARED AS VARCHAR(20)) AS DECLARED, CAST(EXPECTED AS VARCHAR(20)) AS EXPECTED\n"
        "FROM (\n"
        "  SELECT f.name AS FUNCTION_NAME, f.ep AS ENTRY_POINT, 'argument count' AS DIFFERENCE,\n"
        "         CAST(f.cnt AS VARCHAR(20)) AS DECLARED, CAST(n.nargs AS VARCHAR(20)) AS EXPECTED,\n"
        "         0 AS ORD\n"
        "  FROM f JOIN n ON n.ep = f.ep WHERE f.cnt <> n.nargs\n"
        "  UNION ALL\n"
        "  SELECT f.name, f.ep, 'result', 'PARAMETER ' || f.ret, %s, 1\n"
        "  FROM f JOIN x ON x.ep = f.ep AND x.k = 0 WHERE f.ret <> 0\n"
        "  UNION ALL\n"
        "  SELECT d.name, d.ep, %s || ' type', %s, %s, 10 + 3 * d.k\n"
        "  FROM d JOIN x ON x.ep = d.ep AND x.k = d.k WHERE d.t <> x.t\n"
        "  UNION ALL\n"
        "  SELECT d.name, d.ep, %s || ' length', %s, %s, 11 + 3 * d.k\n"
        "  FROM d JOIN x ON x.ep = d.ep AND x.k = d.k\n"
        "  WHERE d.t = 40 AND x.t = 40 AND (d.l < x.l OR (d.k > 0 AND d.l > x.l))\n"
        "  UNION ALL\n"
        "  SELECT d.name, d.ep, %s || ' passing', %s, %s, 12 + 3 * d.k\n"
        "  FROM d JOIN x ON x.ep = d.ep AND x.k = d.k\n"
        "  WHERE d.m <> x.m AND NOT (d.k > 0 AND d.m = 5 AND x.m = 1)\n"
        ") ORDER BY FUNCTION_NAME, ORD;\n",
        x_type.c_str(), pos_name.c_str(), d_type.c_str(), x_type.c_str(), pos_name.c_str(),
        d_type.c_str(), x_type.c_str(), pos_name.c_str(), d_mech.c_str(), x_mech.c_str());
    return 0;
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
std::string udr_parameters(const Declaration& d, const std::string& charset)
{
    std::string out;
    for (size_t i = 0; i < d.arguments.size(); ++i) {
        if (i) out += ", ";
        out += static_cast<char>('A' + i);
        out += ' ';
        out += declared_type(udr_type(d.arguments[i]), charset);
    }
    return out.empty() ? out : " (" + out + ")";
}

// verb is CREATE or ALTER: the rest of the statement is the same.
void print_udr_definition(const Declaration& d, const std::string& module_name,
                          const std::string& charset, const char* verb)
{
    std::printf("-- %s\n", d.text.c_str());
    std::printf("%s FUNCTION %s%s\n", verb, sql_name(d.name).c_str(),
                udr_parameters(d, charset).c_str());
    std::printf("  RETURNS %s\n", declared_type(udr_type(d.result), charset).c_str());
    std::printf("  EXTERNAL NAME %s ENGINE UDR;\n\n",
                sql_literal(module_name + "!" + d.entry_point).c_str());
}

int usage(FILE* to = stderr)
{
    std::fprintf(to,
                 "usage: zbudf-ddl [--drop] [--module-name NAME] [--charset NAME] MODULE_PATH\n"
                 "       zbudf-ddl --udr [--drop | --alter] [--module-name NAME] [--charset NAME]\n"
                 "                 MODULE_PATH\n"
                 "  --drop              write the script that drops the functions\n"
                 "  --module-name NAME  the MODULE_NAME of the declarations (default zbUdf),\n"
                 "                      or with --udr the UDR module's name (default zbUdr)\n"
                 "  --charset NAME      declare text arguments and results as\n"
                 "                      CSTRING(n) (VARCHAR(n) with --udr) CHARACTER SET NAME,\n"
                 "                      NAME one of the character sets Firebird 3 knows\n"
                 "                      (WIN1251, UTF8, ...)\n"
                 "  --udr               the same functions as external routines (ENGINE UDR)\n"
                 "  --alter             with --udr: turn declared legacy functions into them\n"
                 "\n"
                 "       zbudf-ddl --check MODULE_PATH [--conf FIREBIRD_CONF] [--udr-module PATH]\n"
                 "  why a server may refuse the module: a line with a verdict per finding\n"
                 "       zbudf-ddl --verify MODULE_PATH\n"
                 "  a SQL script listing the declarations that differ from the catalogue\n");
    return 2;
}

// Reads the argument of --charset into charset; false (after a message) for
// a name Firebird 3 does not know.
bool read_charset(const char* arg, std::string& charset)
{
    auto name = character_set(arg);
    if (!name) {
        std::fprintf(stderr,
                     "zbudf-ddl: unknown character set '%s'; Firebird 3 knows:", arg);
        for (const char* known : character_sets) std::fprintf(stderr, " %s", known);
        std::fprintf(stderr, "\n");
        return false;
    }
    charset = *name;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // What to do: write a script (the default), or --check, or --verify.
    enum class Mode { script, check, verify } mode = Mode::script;
    bool drop = false;
    bool udr = false;
    bool alter = false;
    std::string module_name;
    std::string charset;  // empty: text types as the catalogue gives them
    std::string conf, udr_module;  // --check only
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // An option's value; nullptr (a usage error) when it is missing or empty.
        auto value = [&]() -> const char* {
            return ++i < argc && argv[i][0] != '\0' ? argv[i] : nullptr;
        };
        if (a == "--check" || a == "--verify") {
            if (mode != Mode::script) return usage();
            mode = a == "--check" ? Mode::check : Mode::verify;
        } else if (a == "--drop") {
            drop = true;
        } else if (a == "--udr") {
            udr = true;
        } else if (a == "--alter") {
            alter = true;
        } else if (a == "--module-name" || a == "--conf" || a == "--udr-module") {
            const char* v = value();
            if (v == nullptr) return usage();
            (a == "--module-name" ? module_name : a == "--conf" ? conf : udr_module) = v;
        } else if (a == "--charset") {
            if (++i >= argc) return usage();
            if (!read_charset(argv[i], charset)) return 2;
        } else if (a == "-h" || a == "--help") {
            usage(stdout);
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
    const bool script_options = drop || udr || alter || !module_name.empty() || !charset.empty();
    if (mode != Mode::script) {
        // The diagnoses take only the module, and --check its two paths.
        if (script_options || (mode == Mode::verify && !(conf.empty() && udr_module.empty())))
            return usage();
        return mode == Mode::check ? run_check(path, conf, udr_module) : run_verify(path);
    }
    if (!conf.empty() || !udr_module.empty()) return usage();
    if (alter && (!udr || drop)) return usage();
    if (module_name.empty()) module_name = udr ? "zbUdr" : "zbUdf";
    Catalogue catalogue = read_catalogue(path);
    if (!catalogue.error.empty()) {
        std::fprintf(stderr, "zbudf-ddl: %s\n", catalogue.error.c_str());
        return 1;
    }
    const std::vector<Declaration>& declarations = catalogue.declarations;

    if (udr) {
        std::printf("-- %s the functions of the zbUdf catalogue as external routines of module\n"
                    "-- %s (file lib%s.so in the UDR folder), written by zbudf-ddl.\n",
                    drop ? "Drops" : alter ? "Turns declared legacy functions into" : "Declares",
                    module_name.c_str(), module_name.c_str());
    } else {
        std::printf("-- %s the functions of module %s, written by zbudf-ddl from its catalogue.\n",
                    drop ? "Drops" : "Declares", module_name.c_str());
    }
    if (!drop && !charset.empty())
        std::printf("-- Text arguments and results are declared in character set %s.\n",
                    charset.c_str());
    std::printf("-- Run it with isql in the database that is to use them.\n\n");
    for (const Declaration& d : declarations) {
        if (udr && drop)
            std::printf("DROP FUNCTION %s;\n", sql_name(d.name).c_str());
        else if (udr)
            print_udr_definition(d, module_name, charset, alter ? "ALTER" : "CREATE");
        else if (drop)
            std::printf("DROP EXTERNAL FUNCTION %s;\n", sql_name(d.name).c_str());
        else
            print_declaration(d, module_name, charset);
    }
    std::printf("%sCOMMIT;\n", drop ? "\n" : "");
    return 0;
}
