// Reading a module's catalogue: getparam(2) gives the number of entries,
// getudf(i) the text of entry i, which is parsed into a Declaration. A
// module that answers oddly (too many entries, no text, an overlong or
// unreadable one, a name twice) is reported, never read without end.
#include "catalogue/catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>

#include "catalogue/module.h"
#include "catalogue/text.h"

namespace zbddl {

namespace {

using getparam_fn = int32_t (*)(const int32_t*);
using getudf_fn = const char* (*)(const uint32_t*);

// More entries than any catalogue will hold; a module answering more is
// taken as broken rather than read without end.
constexpr int32_t max_entries = 4096;

// Trimming first means a blank run is only ever met between words, so the result never starts or
// ends with a space. Tabs and newlines become a space too, which lets parse() split on ' ' alone.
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
    // The empty test must come first, as the next line reads s[0].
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
    // A text that starts with "CSTRING(" and ends in ')' has at least 9 characters, so the
    // subtraction below cannot wrap. "CSTRING(80)" has 11, which leaves 2 digits. A blank inside
    // the brackets, as in "CSTRING( 80 )", is refused by the digit test.
    if (t.rfind("CSTRING(", 0) == 0 && t.back() == ')') {
        std::string digits = t.substr(8, t.size() - 9);
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return std::nullopt;
        // At most five digits get here, so stol cannot throw. Writing the number back drops
        // leading zeros: "CSTRING(0080)" becomes "CSTRING(80)".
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
    // Upper-casing replaces character for character, so an offset found in u is valid in s.
    // Keywords are sought in u, while the entry point is cut from s and keeps its case.
    std::string u = upper(s);

    size_t first = s.find(' ');
    // The comma operator sets why and then yields nullopt as the value returned; the other
    // refusals below work the same way.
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
    // The search starts on the blank after the entry point, so a function without arguments
    // matches at once: in "A f RETURNS DATE" both second and returns are 3 and args is empty. A
    // longer word such as RETURNSX is passed over.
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
        // Without this test "INTEGER," would pass as one argument, because the loop ends on an
        // empty rest. A leading or doubled comma is caught earlier, as a bad type ''.
        if (trim(args).empty()) return why = "empty argument after a comma", std::nullopt;
    }

    std::string tail = upper(trim(std::string_view(s).substr(returns + 8)));
    for (const char* mode : {"BY VALUE", "FREE_IT"}) {
        std::string m = std::string(" ") + mode;
        // The mode counts only after a blank with something before it: "INTEGER BY VALUE" is cut
        // to "INTEGER", while a lone "BY VALUE" stays whole and fails as a result type.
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

}  // namespace

// Failure is told in two steps: loaded is false when there is no module, and error is set with
// loaded true when the module is there but its catalogue is not usable. In the second case the
// handle is kept, so exports() still works.
Catalogue read_catalogue(const std::string& path)
{
    Catalogue c;
    std::string load_error;
    void* module = load_module(path, load_error);
    if (!module) {
        c.error = "cannot load " + path + ": " + load_error;
        return c;
    }
    c.loaded = true;
    c.module = module;
    auto getparam = reinterpret_cast<getparam_fn>(module_symbol(module, "getparam"));
    auto getudf = reinterpret_cast<getudf_fn>(module_symbol(module, "getudf"));
    if (!getparam || !getudf) {
        c.error = path + " has no catalogue (getparam and getudf)";
        return c;
    }

    const int32_t count_param = 2;
    int32_t count = getparam(&count_param);
    // Refusing a negative count also keeps the conversion to unsigned after the loop meaningful.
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
            // strnlen gives 1024 when the first 1024 bytes hold no terminator, so parse() is only
            // handed a terminated text.
            why = "text longer than 1023 bytes";
        } else {
            d = parse(text, why);
            // Names were upper-cased by parse(), so two that differ only in case clash here. The
            // message is built before the reset because it uses d->name.
            if (d && !names.insert(d->name).second) {
                why = "function " + d->name + " declared twice";
                d.reset();
            }
        }
        if (!d) {
            c.error = "catalogue entry " + std::to_string(i) + " cannot be read: " + why;
            // One bad entry discards those already read, so callers never see a partial list.
            c.declarations.clear();
            return c;
        }
        // The size is taken before the move below empties d, and from the text as given, blanks
        // included.
        c.longest_text = std::max(c.longest_text, d->text.size());
        c.declarations.push_back(std::move(*d));
    }
    const uint32_t past_last = static_cast<uint32_t>(count);
    // This answer is measured but not parsed, and counts for at most 1023. A null one leaves the
    // length as it was.
    if (const char* text = getudf(&past_last)) c.longest_text = std::max(c.longest_text, strnlen(text, 1023));
    return c;
}

bool exports(const Catalogue& catalogue, const char* symbol)
{
    // The handle is null in a default Catalogue or after a failed load; the answer is then false
    // without asking the loader.
    return catalogue.module != nullptr && module_symbol(catalogue.module, symbol) != nullptr;
}

}  // namespace zbddl
