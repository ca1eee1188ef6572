// A routine's C++ types against its entry point's signature in
// zbudf_catalogue.h, checked when the routine is registered
// (frame.h: routine<"ZB_trim", trim>()): as many parameters as the entry
// has arguments, each std::int32_t, double or TextArg<N>& (Nullable or not)
// for INTEGER, DOUBLE PRECISION or CSTRING(N), the result std::int32_t,
// double or Text<N> for its INTEGER, DOUBLE PRECISION or CSTRING(N), and a
// last Scratch& exactly for a FREE_IT text result. A routine that differs
// does not build; the failed assertion says what differs and the
// instantiation above it names the entry point (and the argument).
#ifndef ZBUDR_SIGNATURE_H
#define ZBUDR_SIGNATURE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "routine.h"
#include "zbudf_catalogue.h"

namespace zbudr {

// An entry point's name as a template argument: routine<"ZB_trim", trim>.
template <std::size_t N>
struct EntryName {
    constexpr EntryName(const char (&s)[N])
    {
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
    constexpr std::string_view view() const { return {text, N - 1}; }
    char text[N]{};
};

namespace signature {

using zb::catalogue::Kind;

// A parameter's (Result false) or result's (Result true) type as a
// catalogue type, its Nullable and reference left aside; Kind::none for a
// type that stands for none in that place.
template <class T, bool Result>
struct TypeOf {
    static constexpr zb::catalogue::Type type{Kind::none, 0};
};
template <bool Result>
struct TypeOf<std::int32_t, Result> {
    static constexpr zb::catalogue::Type type{Kind::integer, 0};
};
template <bool Result>
struct TypeOf<double, Result> {
    static constexpr zb::catalogue::Type type{Kind::real, 0};
};
template <unsigned N>
struct TypeOf<TextArg<N>, false> {
    static constexpr zb::catalogue::Type type{Kind::text, N};
};
template <unsigned N>
struct TypeOf<Text<N>, true> {
    static constexpr zb::catalogue::Type type{Kind::text, N};
};
template <class T, bool Result>
struct TypeOf<std::optional<T>, Result> : TypeOf<T, Result> {};

template <class T, bool Result = false>
inline constexpr zb::catalogue::Type type_of = TypeOf<std::remove_cvref_t<T>, Result>::type;

// Whether an entry point is one of the catalogue's, and so has a routine.
constexpr bool in_catalogue(std::string_view name)
{
    return zb::catalogue::export_of(name) < zb::catalogue::entry_points;
}
constexpr const zb::catalogue::Signature& signature_of(std::string_view name)
{
    return zb::catalogue::exported[zb::catalogue::export_of(name)];
}

// The assertions that say what differs, the signature's value (Declared)
// and the routine's (Taken) shown by their instantiation.
template <std::size_t Declared, std::size_t Taken>
constexpr void argument_count()
{
    static_assert(Declared == Taken, "routine takes another number of arguments than its signature");
}
template <Kind Declared, Kind Taken>
constexpr void argument_kind()
{
    static_assert(Declared == Taken,
                  "routine argument not of its signature's kind: std::int32_t for INTEGER, "
                  "double for DOUBLE PRECISION, TextArg<N>& for CSTRING(N)");
}
template <unsigned Declared, unsigned Taken>
constexpr void text_argument_length()
{
    static_assert(Declared == Taken,
                  "routine text argument TextArg<N> not of its signature's CSTRING(N)");
}
template <Kind Declared, Kind Taken>
constexpr void result_kind()
{
    static_assert(Declared == Taken,
                  "routine result not of its signature's kind: std::int32_t for INTEGER, "
                  "double for DOUBLE PRECISION, Text<N> for CSTRING(N)");
}
template <unsigned Declared, unsigned Taken>
constexpr void text_result_length()
{
    static_assert(Declared == Taken, "routine text result Text<N> not of its signature's CSTRING(N)");
}
template <bool FreeIt, bool TakesScratch>
constexpr void scratch_for_free_it()
{
    static_assert(FreeIt == TakesScratch,
                  "routine takes a last Scratch& where, and only where, its signature's text "
                  "result is FREE_IT");
}

template <EntryName Name, std::size_t Argument, class P>
constexpr void check_argument()
{
    constexpr zb::catalogue::Type declared = signature_of(Name.view()).arguments[Argument];
    constexpr zb::catalogue::Type taken = type_of<P>;
    argument_kind<declared.kind, taken.kind>();
    if constexpr (declared.kind == Kind::text && taken.kind == Kind::text)
        text_argument_length<declared.length, taken.length>();
}

// The check of routine<Name, F>.
template <EntryName Name, class R, class... P>
constexpr void check(R (*)(P...))
{
    static_assert(in_catalogue(Name.view()),
                  "routine registered under an entry point the catalogue has not");
    if constexpr (in_catalogue(Name.view())) {
        constexpr const zb::catalogue::Signature* s = &signature_of(Name.view());
        // The frame takes a Scratch as the last parameter only.
        constexpr std::size_t scratches = (std::size_t{0} + ... +
                                           std::is_same_v<std::remove_cvref_t<P>, Scratch>);
        static_assert(((!std::is_same_v<std::remove_cvref_t<P>, Scratch> ||
                        std::is_same_v<P, Scratch&>) && ...),
                      "routine takes its Scratch other than as Scratch&");
        scratch_for_free_it<s->passing == zb::catalogue::Passing::free_it, scratches == 1>();
        constexpr std::size_t arity = sizeof...(P) - scratches;
        argument_count<s->arity, arity>();
        if constexpr (arity == s->arity) {
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                (check_argument<Name, I, std::tuple_element_t<I, std::tuple<P...>>>(), ...);
            }(std::make_index_sequence<arity>());
        }
        constexpr zb::catalogue::Type result = type_of<R, true>;
        result_kind<s->result.kind, result.kind>();
        if constexpr (s->result.kind == Kind::text && result.kind == Kind::text)
            text_result_length<s->result.length, result.length>();
    }
}

// ---- Every entry point once ---------------------------------------------

// An entry point's name as a template argument of the assertion below.
template <std::size_t Length>
struct NameOf {
    char text[Length + 1]{};
};
template <std::size_t I>
constexpr auto name_of()
{
    constexpr std::string_view name = zb::catalogue::exported[I].entry_point;
    NameOf<name.size()> n;
    for (std::size_t i = 0; i < name.size(); ++i) n.text[i] = name[i];
    return n;
}

template <auto EntryPoint, std::size_t Routines>
constexpr void registered_once()
{
    static_assert(Routines == 1, "the catalogue's entry point has not one routine registered");
}

// How many of the routines E (frame.h: Entry) each of the catalogue's
// entry points (the first entry points of exported) has.
template <class... E>
constexpr std::array<std::size_t, zb::catalogue::entry_points> routines_per_entry_point()
{
    std::array<std::size_t, zb::catalogue::entry_points> routines{};
    const std::array<std::string_view, sizeof...(E)> names{E::name...};
    for (std::size_t i = 0; i < routines.size(); ++i)
        for (std::string_view name : names) routines[i] += name == zb::catalogue::exported[i].entry_point;
    return routines;
}

template <class... E>
struct Registered {
    static constexpr auto per_entry_point = routines_per_entry_point<E...>();
};

template <class R, std::size_t... I>
constexpr void check_each_entry_point_once(std::index_sequence<I...>)
{
    (registered_once<name_of<I>(), R::per_entry_point[I]>(), ...);
}

// Checks that the routines E are one for each of the catalogue's entry
// points, an assertion naming each entry point that has none or more.
template <class... E>
constexpr void check_each_entry_point_once()
{
    check_each_entry_point_once<Registered<E...>>(std::make_index_sequence<zb::catalogue::entry_points>());
    static_assert(sizeof...(E) == zb::catalogue::entry_points,
                  "the routines are not one for each of the catalogue's entry points");
}

}  // namespace signature
}  // namespace zbudr

#endif  // ZBUDR_SIGNATURE_H
