// The C types of the entry points in zbudf.h against their signatures in
// zbudf_catalogue.h, checked when the legacy module is compiled: an
// INTEGER argument is a const int32_t*, a DOUBLE PRECISION one a
// const double*, a CSTRING a char* (const or not), a result BY VALUE is the
// number itself, a text result a char*; the other exports' kinds as the
// enum says. Each exported entry point is checked once, and this file
// compiles no code.
#include "zbudf.h"
#include "zbudf_catalogue.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace {

using zb::catalogue::Kind;
using zb::catalogue::Passing;
using zb::catalogue::Signature;
using zb::catalogue::Type;

template <class P>
constexpr bool argument_fits(Type t)
{
    switch (t.kind) {
    case Kind::integer:
        return std::is_same_v<P, const std::int32_t*>;
    case Kind::real:
        return std::is_same_v<P, const double*>;
    case Kind::text:
        return std::is_same_v<P, char*> || std::is_same_v<P, const char*>;
    case Kind::index:
        return std::is_same_v<P, const std::uint32_t*>;
    case Kind::integer_value:
        return std::is_same_v<P, std::int32_t>;
    case Kind::real_value:
        return std::is_same_v<P, double>;
    case Kind::unread:
        return std::is_same_v<P, const void*>;
    case Kind::any:
        return std::is_same_v<P, void*>;
    default:
        return false;
    }
}

template <class R>
constexpr bool result_fits(Type t, Passing passing)
{
    switch (t.kind) {
    case Kind::integer:
        return passing == Passing::by_value && std::is_same_v<R, std::int32_t>;
    case Kind::real:
        return passing == Passing::by_value && std::is_same_v<R, double>;
    case Kind::text:
        return passing != Passing::by_value && std::is_same_v<R, char*>;
    case Kind::constant_text:
        return passing == Passing::by_reference && std::is_same_v<R, const char*>;
    case Kind::argument_1:
        return passing == Passing::by_reference && std::is_same_v<R, void*>;
    default:
        return false;
    }
}

template <class F>
struct CType;

template <class R, class... P>
struct CType<R (*)(P...)> {
    // Whether the export at index e of zb::catalogue::exported has this type.
    static constexpr bool fits(std::size_t e)
    {
        if (e >= zb::catalogue::exports) return false;
        const Signature* s = &zb::catalogue::exported[e];
        if (s->arity != sizeof...(P) || !result_fits<R>(s->result, s->passing)) return false;
        std::size_t i = 0;
        const bool arguments = (argument_fits<P>(s->arguments[i++]) && ...);
        // A result that is argument 1 is of argument 1's type.
        if constexpr (sizeof...(P) > 0) {
            using First = std::tuple_element_t<0, std::tuple<P...>>;
            if (s->result.kind == Kind::argument_1 && !std::is_same_v<R, First>) return false;
        }
        return arguments;
    }
};

#define ZB_EXPORTED_ENTRY_POINTS(X)                                                            \
    X(ZB_bitand) X(ZB_bitor) X(ZB_bitxor) X(ZB_bitnot) X(ZB_chkbit)                            \
    X(ZB_cmpint) X(ZB_cmpfloat) X(ZB_cmpstr) X(ZB_iifi) X(ZB_iiff) X(ZB_iifs)                  \
    X(ZB_length) X(ZB_trim) X(ZB_ltrim) X(ZB_rtrim) X(ZB_substr) X(ZB_instr) X(ZB_s_upper)     \
    X(ZB_externalref)                                                                          \
    X(ZB_abs) X(ZB_sign) X(ZB_mod) X(ZB_safediv) X(ZB_round)                                   \
    X(ZB_num_to_str) X(ZB_str_to_num) X(ZB_format) X(ZB_formatfloat)                           \
    X(ZB_encode_date) X(ZB_encode_time) X(ZB_now) X(ZB_day) X(ZB_month) X(ZB_year)             \
    X(ZB_day_of_week) X(ZB_date_to_str) X(ZB_datetime_to_str) X(ZB_str_to_date)               \
    X(ZB_gettickcount)                                                                         \
    X(ZB_begindate) X(ZB_enddate) X(ZB_begin_of_period) X(ZB_end_of_period)                   \
    X(ZB_rangebegin) X(ZB_rangeend)                                                            \
    X(getudf) X(getparam)                                                                      \
    X(ZB_log) X(ZB_dump) X(ZB_rand) X(ZB_timer)

#define ZB_CHECK_C_TYPE(f)                                                                     \
    static_assert(CType<decltype(&f)>::fits(zb::catalogue::export_of(#f)),                          \
                  #f ": its C type in zbudf.h is not what its signature makes, or it has none");
ZB_EXPORTED_ENTRY_POINTS(ZB_CHECK_C_TYPE)
#undef ZB_CHECK_C_TYPE

// Each exported entry point is checked, and once (fits above refuses a name
// with no signature).
#define ZB_NAME_OF(f) std::string_view{#f},
static_assert([] {
    constexpr std::string_view checked[] = {ZB_EXPORTED_ENTRY_POINTS(ZB_NAME_OF)};
    if (std::size(checked) != zb::catalogue::exports) return false;
    for (std::size_t i = 0; i < std::size(checked); ++i)
        for (std::size_t j = i + 1; j < std::size(checked); ++j)
            if (checked[i] == checked[j]) return false;
    return true;
}(), "an exported entry point's C type is not checked, or one is checked twice");
#undef ZB_NAME_OF

}  // namespace
