// The words Firebird 3 reserves and the character sets it knows, and the
// SQL text written with them.
#include "sql/sql.h"

#include <cstdio>

#include "catalogue/text.h"

namespace zbddl {

namespace {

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

// Words of the catalogue that Firebird 6 reserves (LTRIM, RTRIM) or reads
// as the start of its own syntax when a parenthesis follows (FORMAT): a
// function of such a name is declared and called there only as a quoted
// identifier. Firebird 3 to 5 take the name either way.
constexpr const char* reserved_from_6[] = {"FORMAT", "LTRIM", "RTRIM"};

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

}  // namespace

// Scans the list with an exact comparison, so a reserved name must come in upper case to be found:
// TRIM comes back in double quotes, while trim and ABS come back as given. The quotes are part of
// the result, ready to be joined into a statement.
std::string sql_name(const std::string& name)
{
    for (const char* w : reserved_words)
        if (name == w) return "\"" + name + "\"";
    return name;
}

// None of these names is in reserved_words, so sql_name returns them bare; a caller writing for
// Firebird 6 has to ask here as well. The comparison is exact: LTRIM is found, ltrim is not.
bool quoted_from_6(const std::string& name)
{
    for (const char* w : reserved_from_6)
        if (name == w) return true;
    return false;
}

// The result carries its own outer quotes, so callers join it into SQL as it is: it's becomes
// 'it''s', and an empty text becomes two quotes with nothing between them.
std::string sql_literal(std::string_view s)
{
    std::string out = "'";
    for (char c : s) {
        out += c;
        // The quote is already in out, so this second one makes the pair that SQL reads as a
        // single quote inside the literal.
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// Works on a copy and keeps its length, so a text free of control characters comes back equal to
// the input; read_module_name relies on that.
std::string comment_text(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20; the
        // cast keeps them, and with them the non-ASCII letters of a UTF-8 path.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return out;
}

// Assigns name on success only; a refused argument leaves it as it was.
bool read_module_name(const char* arg, std::string& name)
{
    const std::string_view s(arg);
    // comment_text alters nothing but control characters, so a difference from s means that s
    // holds one. An empty name is refused too: write_verify_query takes an empty module_name as
    // none chosen.
    if (s.empty() || comment_text(s) != s || s.find('!') != std::string_view::npos) {
        std::fprintf(stderr,
                     "zbudf-ddl: --module-name takes a name without control characters or '!'\n");
        return false;
    }
    name = s;
    return true;
}

bool read_charset(const char* arg, std::string& charset)
{
    // The list is in upper case, so the argument is brought to that first: win1252 is found as
    // WIN1252 and stored in that form.
    const std::string name = upper(arg);
    for (const char* known : character_sets) {
        if (name == known) {
            charset = name;
            return true;
        }
    }
    // Reached when no name matched, with charset still at its old value. The message shows the
    // argument as typed, not the upper-case copy.
    std::fprintf(stderr, "zbudf-ddl: unknown character set '%s'; Firebird 3 knows:", arg);
    for (const char* known : character_sets) std::fprintf(stderr, " %s", known);
    std::fprintf(stderr, "\n");
    return false;
}

std::string declared_type(const std::string& type, const std::string& charset)
{
    // rfind from position 0 can match at the very start alone, which makes it a prefix test.
    bool text = type.rfind("CSTRING(", 0) == 0 || type.rfind("VARCHAR(", 0) == 0 ||
                type.rfind("CHAR(", 0) == 0;
    // An empty charset means none was chosen. With UTF8, CSTRING(255) becomes CSTRING(255)
    // CHARACTER SET UTF8, while INTEGER stays INTEGER.
    if (!text || charset.empty()) return type;
    return type + " CHARACTER SET " + charset;
}

std::string routine_type(const std::string& type)
{
    // Cuts off the 8 characters of "CSTRING(" and keeps the rest with its closing parenthesis:
    // CSTRING(255) leaves 255) and gives VARCHAR(255).
    if (type.rfind("CSTRING(", 0) == 0) return "VARCHAR(" + type.substr(8);
    return type;
}

}  // namespace zbddl
