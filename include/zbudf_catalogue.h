// The library's declarations, written once: one text per SQL function as
// getudf serves it (clients parse the texts, so every byte of them counts,
// doubled blanks and lower-case words too), each read here at compile time
// into a signature, and the module's other exports, which have no text, in
// the same form. Both modules' entry points and routines, the declaration
// tool and the tests are checked against these signatures or built from
// them. Constant data and compile-time reading only: a module links nothing
// of it that it does not use.
//
// A text is: SQL name, entry point, argument types (comma separated),
// RETURNS, result type, then BY VALUE for a number or FREE_IT for text in a
// result buffer; text without either is returned inside an argument. A type
// is INTEGER, DOUBLE PRECISION or CSTRING(n), in any case. A text that does
// not read so does not build.
#ifndef ZBUDF_CATALOGUE_H
#define ZBUDF_CATALOGUE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace zb::catalogue {

inline constexpr const char* texts[] = {
    "CMPFLOAT ZB_cmpfloat DOUBLE PRECISION, DOUBLE PRECISION, INTEGER RETURNS INTEGER BY VALUE",
    "CMPINT  ZB_cmpint INTEGER, INTEGER, INTEGER RETURNS INTEGER BY VALUE",
    "CMPSTR ZB_cmpstr CSTRING(250), CSTRING(250), INTEGER RETURNS INTEGER BY VALUE",
    "IIFF ZB_iiff INTEGER, DOUBLE PRECISION, DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE",
    "IIFI ZB_iifi INTEGER, INTEGER, INTEGER RETURNS INTEGER BY VALUE",
    "IIFS ZB_iifs INTEGER, CSTRING(250), CSTRING(250) RETURNS CSTRING(250)",
    "S_UPPER ZB_s_upper cstring(250)  returns cstring(250)",
    "BEGIN_OF_PERIOD ZB_begin_of_period DOUBLE PRECISION, cstring(1) returns DOUBLE PRECISION BY VALUE",
    "END_OF_PERIOD ZB_end_of_period DOUBLE PRECISION, cstring(1) returns DOUBLE PRECISION BY VALUE",
    "STR_TO_DATE ZB_str_to_date CSTRING(12) RETURNS DOUBLE PRECISION BY VALUE",
    "DATE_TO_STR ZB_date_to_str DOUBLE PRECISION RETURNS CSTRING(12) FREE_IT",
    "NUM_TO_STR ZB_num_to_str  DOUBLE PRECISION RETURNS CSTRING(18) FREE_IT",
    "STR_TO_NUM ZB_str_to_num CSTRING(18) RETURNS DOUBLE PRECISION BY VALUE",
    "FORMAT ZB_format DOUBLE PRECISION,INTEGER,INTEGER RETURNS CSTRING(18) FREE_IT",
    "ENCODE_DATE ZB_encode_date INTEGER, INTEGER, INTEGER RETURNS DOUBLE PRECISION BY VALUE",
    "DAY_OF_WEEK ZB_day_of_week DOUBLE PRECISION RETURNS INTEGER BY VALUE",
    "DAY_ ZB_day DOUBLE PRECISION RETURNS INTEGER BY VALUE",
    "MONTH_ ZB_month DOUBLE PRECISION RETURNS INTEGER BY VALUE",
    "YEAR_ ZB_year DOUBLE PRECISION RETURNS INTEGER BY VALUE",
    "ABS ZB_abs DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE",
    "SIGN ZB_sign DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE",
    "MOD ZB_mod INTEGER,INTEGER RETURNS INTEGER BY VALUE",
    "ROUND ZB_round DOUBLE PRECISION, INTEGER RETURNS DOUBLE PRECISION BY VALUE",
    "BIT_AND ZB_bitand INTEGER,INTEGER RETURNS INTEGER BY VALUE",
    "BIT_OR ZB_bitor INTEGER,INTEGER RETURNS INTEGER BY VALUE",
    "BIT_XOR ZB_bitxor INTEGER,INTEGER RETURNS INTEGER BY VALUE",
    "BIT_NOT ZB_bitnot INTEGER RETURNS INTEGER BY VALUE",
    "SUBSTR ZB_substr CSTRING(180), INTEGER, INTEGER RETURNS CSTRING(180)",
    "INSTR ZB_instr CSTRING(180), CSTRING(180) RETURNS INTEGER BY VALUE",
    "LEN ZB_length CSTRING(180) RETURNS INTEGER BY VALUE",
    "TRIM ZB_trim CSTRING(180) RETURNS CSTRING(180)",
    "LTRIM ZB_ltrim CSTRING(180) RETURNS CSTRING(180)",
    "RTRIM ZB_rtrim CSTRING(180) RETURNS CSTRING(180)",
    "EXTERNAL_REF ZB_externalref CSTRING(180) RETURNS INTEGER BY VALUE",
    "RANGEBEGIN ZB_rangebegin INTEGER,INTEGER RETURNS INTEGER BY VALUE",
    "RANGEEND ZB_rangeend INTEGER,INTEGER RETURNS INTEGER BY VALUE",
    "CHKBIT ZB_chkbit INTEGER, INTEGER RETURNS INTEGER BY VALUE",
    "SAFEDIV ZB_safediv DOUBLE PRECISION, DOUBLE PRECISION, DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE",
    "RND ZB_round DOUBLE PRECISION, INTEGER RETURNS DOUBLE PRECISION BY VALUE",
    "ENCODE_TIME ZB_encode_time INTEGER, INTEGER, INTEGER RETURNS DOUBLE PRECISION BY VALUE",
    "NOW ZB_now RETURNS DOUBLE PRECISION BY VALUE",
    "GETTICKCOUNT ZB_gettickcount RETURNS INTEGER BY VALUE",
    "FORMATFLOAT ZB_formatfloat CSTRING(60), DOUBLE PRECISION RETURNS CSTRING(60) FREE_IT",
};

// What a signature's argument or result is, as the server passes it.
enum class Kind : std::uint8_t {
    none,           // no argument in this place
    integer,        // INTEGER by reference: const int32_t*
    real,           // DOUBLE PRECISION by reference: const double*
    text,           // CSTRING(n): char* (or const char*), n + 1 bytes
    // The other exports' own:
    index,          // an INTEGER read as unsigned: const uint32_t* (getudf)
    integer_value,  // INTEGER by value: int32_t
    real_value,     // DOUBLE PRECISION by value: double
    unread,         // an address the entry point does not read: const void*
    any,            // an address of any type but a BLOB: void* (ZB_dump)
    constant_text,  // a result of the module's own text: const char* (getudf)
    argument_1,     // a result that is argument 1 itself: void* (ZB_dump)
};

// How a result comes back: a number by value, text in a buffer the server
// frees (FREE_IT), or an address the server does not free.
enum class Passing : std::uint8_t { by_value, free_it, by_reference };

struct Type {
    Kind kind = Kind::none;
    unsigned length = 0;  // n of a CSTRING(n), else 0
};

inline constexpr std::size_t max_arguments = 3;

struct Signature {
    std::string_view name;  // the SQL name; empty for an export without a text
    std::string_view entry_point;
    std::size_t arity = 0;
    std::array<Type, max_arguments> arguments{};
    Type result;
    Passing passing = Passing::by_value;
};

constexpr bool operator==(const Type& a, const Type& b)
{
    return a.kind == b.kind && a.length == b.length;
}

// Whether two signatures take and return the same, whatever their names.
constexpr bool same_fields(const Signature& a, const Signature& b)
{
    return a.arity == b.arity && a.arguments == b.arguments && a.result == b.result &&
           a.passing == b.passing;
}

// ---- Reading a text --------------------------------------------------------
// A text that does not read ends the compile-time evaluation at the throw
// that says why.

namespace reading {

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool same_word(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

constexpr std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The word at the start of s, up to a blank; s keeps what follows it.
constexpr std::string_view next_word(std::string_view& s)
{
    s = trimmed(s);
    const std::size_t end = s.find(' ');
    if (s.empty() || end == 0) throw "a declaration text lacks its name or entry point";
    const std::string_view word = s.substr(0, end == std::string_view::npos ? s.size() : end);
    s.remove_prefix(word.size());
    return word;
}

// Where the word `word` (in any case) begins in s; npos when nowhere.
constexpr std::size_t word_at(std::string_view s, std::string_view word)
{
    for (std::size_t i = 0; i + word.size() <= s.size(); ++i) {
        const bool starts = i == 0 || s[i - 1] == ' ';
        const bool ends = i + word.size() == s.size() || s[i + word.size()] == ' ';
        if (starts && ends && same_word(s.substr(i, word.size()), word)) return i;
    }
    return std::string_view::npos;
}

constexpr Type type_of(std::string_view s)
{
    s = trimmed(s);
    if (same_word(s, "INTEGER")) return {Kind::integer, 0};
    if (same_word(s, "DOUBLE PRECISION")) return {Kind::real, 0};
    constexpr std::string_view cstring = "CSTRING(";
    if (s.size() > cstring.size() + 1 && same_word(s.substr(0, cstring.size()), cstring) &&
        s.back() == ')') {
        const std::string_view digits = s.substr(cstring.size(), s.size() - cstring.size() - 1);
        unsigned n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9' || n > 32767) throw "a CSTRING length is not a number to 32767";
            n = n * 10 + static_cast<unsigned>(c - '0');
        }
        if (n == 0 || n > 32767) throw "a CSTRING length is not 1 to 32767";
        return {Kind::text, n};
    }
    throw "a type is not INTEGER, DOUBLE PRECISION or CSTRING(n)";
}

constexpr Signature read(std::string_view text)
{
    Signature s;
    s.name = next_word(text);
    s.entry_point = next_word(text);
    const std::size_t returns = word_at(text, "RETURNS");
    if (returns == std::string_view::npos) throw "a declaration text lacks RETURNS";
    std::string_view arguments = trimmed(text.substr(0, returns));
    std::string_view result = trimmed(text.substr(returns + 7));
    while (!arguments.empty()) {
        if (s.arity == max_arguments) throw "a declaration takes more arguments than max_arguments";
        const std::size_t comma = arguments.find(',');
        s.arguments[s.arity++] = type_of(arguments.substr(0, comma));
        if (comma == std::string_view::npos) break;
        arguments.remove_prefix(comma + 1);
        if (trimmed(arguments).empty()) throw "a declaration's argument list ends in a comma";
    }
    s.passing = Passing::by_reference;
    if (const std::size_t by = word_at(result, "BY"); by != std::string_view::npos) {
        if (!same_word(trimmed(result.substr(by + 2)), "VALUE")) throw "BY is not BY VALUE";
        s.passing = Passing::by_value;
        result = result.substr(0, by);
    } else if (const std::size_t free = word_at(result, "FREE_IT"); free != std::string_view::npos) {
        if (!trimmed(result.substr(free + 7)).empty()) throw "words after FREE_IT";
        s.passing = Passing::free_it;
        result = result.substr(0, free);
    }
    s.result = type_of(result);
    const bool number = s.result.kind != Kind::text;
    if (number != (s.passing == Passing::by_value))
        throw "a number result is not BY VALUE, or a text result is";
    return s;
}

}  // namespace reading

inline constexpr std::size_t entries = std::size(texts);

// The signature of each text, in the catalogue's order.
inline constexpr std::array<Signature, entries> signatures = [] {
    std::array<Signature, entries> all{};
    for (std::size_t i = 0; i < entries; ++i) all[i] = reading::read(texts[i]);
    return all;
}();

// The longest text getudf serves, in bytes.
inline constexpr std::size_t longest_text = [] {
    std::size_t longest = 0;
    for (const char* t : texts)
        if (std::string_view(t).size() > longest) longest = std::string_view(t).size();
    return longest;
}();

// The module's exports without a catalogue entry, as a declaration has to
// pass their arguments and take their results (include/zbudf.h).
inline constexpr Signature other_exports[] = {
    // const char* getudf(const uint32_t*): constant text inside the module.
    {{}, "getudf", 1, {{{Kind::index, 0}}}, {Kind::constant_text, longest_text}, Passing::by_reference},
    // int32_t getparam(const int32_t*)
    {{}, "getparam", 1, {{{Kind::integer, 0}}}, {Kind::integer, 0}, Passing::by_value},
    // char* ZB_datetime_to_str(const double*): a buffer from ib_util_malloc,
    // at most 35 characters.
    {{}, "ZB_datetime_to_str", 1, {{{Kind::real, 0}}}, {Kind::text, 36}, Passing::free_it},
    // double ZB_begindate(double, int32_t), ZB_enddate: arguments by value,
    // which Firebird 3 cannot declare.
    {{}, "ZB_begindate", 2, {{{Kind::real_value, 0}, {Kind::integer_value, 0}}}, {Kind::real, 0}, Passing::by_value},
    {{}, "ZB_enddate", 2, {{{Kind::real_value, 0}, {Kind::integer_value, 0}}}, {Kind::real, 0}, Passing::by_value},
    // int32_t ZB_rand(void), int32_t ZB_timer(void)
    {{}, "ZB_rand", 0, {}, {Kind::integer, 0}, Passing::by_value},
    {{}, "ZB_timer", 0, {}, {Kind::integer, 0}, Passing::by_value},
    // int32_t ZB_log(const void*, const void*): it reads neither.
    {{}, "ZB_log", 2, {{{Kind::unread, 0}, {Kind::unread, 0}}}, {Kind::integer, 0}, Passing::by_value},
    // void* ZB_dump(void* p): the address of its own argument, so a result
    // of the argument's type and no longer than it.
    {{}, "ZB_dump", 1, {{{Kind::any, 0}}}, {Kind::argument_1, 0}, Passing::by_reference},
};

// ---- Counts and look-ups ---------------------------------------------------

// The catalogue entry of an entry point, the first if several share it;
// entries when none.
constexpr std::size_t entry_of(std::string_view entry_point)
{
    std::size_t i = 0;
    while (i < entries && signatures[i].entry_point != entry_point) ++i;
    return i;
}

// Entry points of the catalogue, each counted once (ROUND and RND share one).
inline constexpr std::size_t entry_points = [] {
    std::size_t n = 0;
    for (std::size_t i = 0; i < entries; ++i)
        if (entry_of(signatures[i].entry_point) == i) ++n;
    return n;
}();

// Everything the legacy module exports: the catalogue's entry points, in
// the catalogue's order, then the other exports.
inline constexpr std::size_t exports = entry_points + std::size(other_exports);

inline constexpr std::array<Signature, exports> exported = [] {
    std::array<Signature, exports> all{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < entries; ++i)
        if (entry_of(signatures[i].entry_point) == i) all[n++] = signatures[i];
    for (const Signature& s : other_exports) all[n++] = s;
    return all;
}();

// The index in exported of an exported entry point, below entry_points for
// one of the catalogue; exports for a name the module does not export. (An
// index rather than an address: a compile-time comparison of an address
// with null is refused in builds with the sanitizers.)
constexpr std::size_t export_of(std::string_view entry_point)
{
    std::size_t i = 0;
    while (i < exports && exported[i].entry_point != entry_point) ++i;
    return i;
}

// Entries that share an entry point declare it alike, and no other export
// has a catalogue entry point's name.
static_assert([] {
    for (const Signature& s : signatures)
        if (!same_fields(s, signatures[entry_of(s.entry_point)])) return false;
    for (const Signature& s : other_exports)
        if (entry_of(s.entry_point) != entries) return false;
    for (std::size_t i = 0; i < exports; ++i)
        for (std::size_t j = i + 1; j < exports; ++j)
            if (exported[i].entry_point == exported[j].entry_point) return false;
    return true;
}(), "an entry point declared twice, differently, or exported twice");

}  // namespace zb::catalogue

#endif  // ZBUDF_CATALOGUE_H
