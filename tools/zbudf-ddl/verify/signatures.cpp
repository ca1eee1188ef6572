// The signatures the verification query compares declarations with: the
// catalogue's entries, each also an external routine of the UDR module
// (registered under its entry point's name, with the same fields), and the
// module's other exports, whose C signatures are written out here.
#include "verify/signatures.h"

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

// The module's exports without a catalogue entry, as a declaration has to
// pass their arguments and take their results (include/zbudf.h).
std::vector<Signature> other_exports(const Catalogue& catalogue)
{
    const Field integer_by_reference{integer_type, 0, by_reference};
    const Field integer_by_value{integer_type, 0, by_value};
    const Field double_by_reference{double_type, 0, by_reference};
    const Field double_by_value{double_type, 0, by_value};
    const Field ignored{any_type, 0, any_mechanism};
    const int longest_text = static_cast<int>(catalogue.longest_text);
    const std::vector<Signature> known = {
        // const char* getudf(const uint32_t*): constant text inside the module.
        {"getudf", false, {{cstring_type, longest_text, by_reference}, integer_by_reference}},
        // int32_t getparam(const int32_t*)
        {"getparam", false, {integer_by_value, integer_by_reference}},
        // char* ZB_datetime_to_str(const double*): a buffer from ib_util_malloc,
        // at most 35 characters.
        {"ZB_datetime_to_str", false, {{cstring_type, 36, free_it}, double_by_reference}},
        // double ZB_begindate(double, int32_t), ZB_enddate: arguments by value,
        // which Firebird 3 cannot declare.
        {"ZB_begindate", false, {double_by_value, double_by_value, integer_by_value}},
        {"ZB_enddate", false, {double_by_value, double_by_value, integer_by_value}},
        // int32_t ZB_rand(void), int32_t ZB_timer(void)
        {"ZB_rand", false, {integer_by_value}},
        {"ZB_timer", false, {integer_by_value}},
        // int32_t ZB_log(const void*, const void*): it reads neither.
        {"ZB_log", false, {integer_by_value, ignored, ignored}},
        // void* ZB_dump(void* p): the address of its own argument, so a
        // result of the argument's type and no longer than it.
        {"ZB_dump", false, {{type_of_argument_1, 0, by_reference}, {any_type_but_blob, 0, by_reference}}},
    };
    std::vector<Signature> found;
    for (const Signature& s : known)
        if (exports(catalogue, s.entry_point.c_str())) found.push_back(s);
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
