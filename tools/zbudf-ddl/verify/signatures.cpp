// The signatures the verification query compares declarations with: the
// catalogue's entries, each also an external routine of the UDR module
// (registered under its entry point's name, with the same fields), and the
// module's other exports, as zbudf_catalogue.h describes them.
#include "verify/signatures.h"

#include "zbudf_catalogue.h"

#include <cstddef>
#include <cstdio>
#include <map>
#include <utility>

namespace zbddl {

namespace {

// A catalogue type (normalised by the catalogue reader) as a field.
std::optional<Field> field_of(const std::string& type, int mechanism)
{
    static const std::pair<const char*, FieldType> codes[] = {
        {"SMALLINT", smallint_type}, {"INTEGER", integer_type}, {"FLOAT", float_type},
        {"DATE", date_type}, {"TIME", time_type}, {"BIGINT", bigint_type},
        {"DOUBLE PRECISION", double_type}, {"TIMESTAMP", timestamp_type}};
    for (const auto& [name, code] : codes)
        if (type == name) return Field{code, 0, mechanism};
    if (type.rfind("CSTRING(", 0) == 0) return Field{cstring_type, std::stoi(type.substr(8)), mechanism};
    return std::nullopt;
}

bool same_fields(const std::vector<Field>& a, const std::vector<Field>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || a[i].length != b[i].length || a[i].mechanism != b[i].mechanism)
            return false;
    return true;
}

// A field of one of the module's other exports (zbudf_catalogue.h), as a
// declaration has to pass it: getudf's constant text as long as the longest
// text the module read answers with.
Field field_of(zb::catalogue::Type t, zb::catalogue::Passing passing, const Catalogue& catalogue)
{
    using zb::catalogue::Kind;
    using zb::catalogue::Passing;
    const int mechanism = passing == Passing::by_value  ? by_value
                          : passing == Passing::free_it ? free_it
                                                        : by_reference;
    switch (t.kind) {
    case Kind::integer:
    case Kind::index:
        return {integer_type, 0, mechanism};
    case Kind::real:
        return {double_type, 0, mechanism};
    case Kind::text:
        return {cstring_type, static_cast<int>(t.length), mechanism};
    case Kind::integer_value:
        return {integer_type, 0, by_value};
    case Kind::real_value:
        return {double_type, 0, by_value};
    case Kind::unread:
        return {any_type, 0, any_mechanism};
    case Kind::any:
        return {any_type_but_blob, 0, mechanism};
    case Kind::constant_text:
        return {cstring_type, static_cast<int>(catalogue.longest_text), mechanism};
    case Kind::argument_1:
        return {type_of_argument_1, 0, mechanism};
    case Kind::none:
        break;
    }
    return {any_type, 0, any_mechanism};
}

// The module's exports without a catalogue entry that the module read has.
std::vector<Signature> other_exports(const Catalogue& catalogue)
{
    std::vector<Signature> found;
    for (const zb::catalogue::Signature& s : zb::catalogue::other_exports) {
        const std::string entry_point(s.entry_point);
        if (!exports(catalogue, entry_point.c_str())) continue;
        std::vector<Field> fields{field_of(s.result, s.passing, catalogue)};
        for (std::size_t i = 0; i < s.arity; ++i)
            fields.push_back(field_of(s.arguments[i], zb::catalogue::Passing::by_reference, catalogue));
        found.push_back({entry_point, false, std::move(fields)});
    }
    return found;
}

}  // namespace

std::optional<std::vector<Signature>> signatures_of(const Catalogue& catalogue)
{
    std::vector<Signature> signatures;
    std::map<std::string, size_t> seen;  // entry point -> index in signatures
    for (const Declaration& d : catalogue.declarations) {
        std::vector<Field> fields;
        const int result_mechanism = d.mode == "BY VALUE" ? by_value : d.mode == "FREE_IT" ? free_it : by_reference;
        auto result = field_of(d.result, result_mechanism);
        if (!result || d.arguments.size() > 9) {
            std::fprintf(stderr, "zbudf-ddl: cannot check %s: %s\n", d.name.c_str(),
                         result ? "more than 9 arguments" : "unknown result type");
            return std::nullopt;
        }
        fields.push_back(*result);
        for (const std::string& a : d.arguments) {
            auto argument = field_of(a, by_reference);
            if (!argument) {
                std::fprintf(stderr, "zbudf-ddl: cannot check %s: unknown argument type\n", d.name.c_str());
                return std::nullopt;
            }
            fields.push_back(*argument);
        }
        auto [at, fresh] = seen.emplace(d.entry_point, signatures.size());
        if (fresh) {
            signatures.push_back({d.entry_point, true, std::move(fields)});
        } else if (!same_fields(signatures[at->second].fields, fields)) {
            std::fprintf(stderr, "zbudf-ddl: the catalogue declares %s twice, differently\n",
                         d.entry_point.c_str());
            return std::nullopt;
        }
    }
    for (Signature& s : other_exports(catalogue))
        if (!seen.count(s.entry_point)) signatures.push_back(std::move(s));
    return signatures;
}

}  // namespace zbddl
