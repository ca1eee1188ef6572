// Every entry point of the UDF module as the server calls them, from their
// signatures in zbudf_catalogue.h: the arguments each takes (by address
// unless marked by value, text as a CSTRING(n) buffer of n + 1 bytes) and
// the form of its result. The comparison of the Windows modules with the
// Linux ones calls every one of them from this table, on the same inputs
// on both platforms.
#ifndef ZBUDF_TESTS_WINDOWS_ENTRY_POINTS_H
#define ZBUDF_TESTS_WINDOWS_ENTRY_POINTS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "zbudf_catalogue.h"

namespace zbwin {

enum class Arg : std::uint8_t {
    integer,        // const int32_t*
    real,           // const double*
    text,           // char*, a CSTRING(n) buffer
    integer_value,  // int32_t
    real_value,     // double
    pointer,        // an address the routine does not read
};

enum class Result : std::uint8_t {
    integer,     // int32_t
    real,        // double
    free_text,   // char*, a FREE_IT block of 256 bytes
    arg_text,    // char*, an address inside a text argument
    const_text,  // const char*, the module's own text
    pointer,     // void*
};

struct EntryPoint {
    const char* name;
    Result result;
    std::uint8_t arg_count;
    Arg args[3];
    std::uint16_t lengths[3];  // n of each CSTRING(n) argument
};

// The entry points in the order of their indexes in the inputs file.
inline constexpr const char* entry_point_order[] = {
    "ZB_bitand", "ZB_bitor", "ZB_bitxor", "ZB_bitnot", "ZB_chkbit", "ZB_cmpint", "ZB_cmpfloat",
    "ZB_cmpstr", "ZB_iifi", "ZB_iiff", "ZB_iifs", "ZB_length", "ZB_trim", "ZB_ltrim", "ZB_rtrim",
    "ZB_substr", "ZB_instr", "ZB_s_upper", "ZB_externalref", "ZB_abs", "ZB_sign", "ZB_mod",
    "ZB_safediv", "ZB_round", "ZB_num_to_str", "ZB_str_to_num", "ZB_format", "ZB_formatfloat",
    "ZB_encode_date", "ZB_encode_time", "ZB_now", "ZB_day", "ZB_month", "ZB_year",
    "ZB_day_of_week", "ZB_date_to_str", "ZB_datetime_to_str", "ZB_str_to_date", "ZB_gettickcount",
    "ZB_begindate", "ZB_enddate", "ZB_begin_of_period", "ZB_end_of_period", "ZB_rangebegin",
    "ZB_rangeend", "getudf", "getparam", "ZB_log", "ZB_dump", "ZB_rand", "ZB_timer",
};

// An argument's and a result's form as the callers handle them, from the
// entry point's signature in zbudf_catalogue.h.
constexpr Arg arg_of(zb::catalogue::Kind kind)
{
    using K = zb::catalogue::Kind;
    switch (kind) {
    case K::integer:
    case K::index:
        return Arg::integer;
    case K::real:
        return Arg::real;
    case K::text:
        return Arg::text;
    case K::integer_value:
        return Arg::integer_value;
    case K::real_value:
        return Arg::real_value;
    case K::unread:
    case K::any:
        return Arg::pointer;
    default:
        throw "an argument of a kind the callers do not pass";
    }
}

constexpr Result result_of(const zb::catalogue::Signature& s)
{
    using K = zb::catalogue::Kind;
    switch (s.result.kind) {
    case K::integer:
        return Result::integer;
    case K::real:
        return Result::real;
    case K::text:
        return s.passing == zb::catalogue::Passing::free_it ? Result::free_text : Result::arg_text;
    case K::constant_text:
        return Result::const_text;
    case K::argument_1:
        return Result::pointer;
    default:
        throw "a result of a kind the callers do not take";
    }
}

constexpr EntryPoint entry_point_of(const char* name)
{
    const std::size_t index = zb::catalogue::export_of(name);
    if (index == zb::catalogue::exports) throw "an entry point the module does not export";
    const zb::catalogue::Signature* s = &zb::catalogue::exported[index];
    EntryPoint e{name, result_of(*s), static_cast<std::uint8_t>(s->arity), {}, {}};
    for (std::size_t k = 0; k < s->arity; ++k) {
        e.args[k] = arg_of(s->arguments[k].kind);
        e.lengths[k] = static_cast<std::uint16_t>(s->arguments[k].length);
    }
    return e;
}

inline constexpr std::size_t entry_point_count = std::size(entry_point_order);

inline constexpr std::array<EntryPoint, entry_point_count> entry_points = [] {
    std::array<EntryPoint, entry_point_count> all{};
    for (std::size_t i = 0; i < entry_point_count; ++i) all[i] = entry_point_of(entry_point_order[i]);
    return all;
}();

// Every export of the module, each once.
static_assert(entry_point_count == zb::catalogue::exports &&
                  [] {
                      for (std::size_t i = 0; i < entry_point_count; ++i)
                          for (std::size_t j = i + 1; j < entry_point_count; ++j)
                              if (std::string_view(entry_point_order[i]) == entry_point_order[j])
                                  return false;
                      return true;
                  }(),
              "the order of the inputs file names every exported entry point once");

// The index of an entry point by name; entry_point_count when unknown.
inline std::size_t entry_index(const char* name)
{
    std::size_t i = 0;
    while (i < entry_point_count && std::strcmp(entry_points[i].name, name) != 0)
        ++i;
    return i;
}

// ---- The inputs file ------------------------------------------------------
// A sequence of calls, each: the entry point's index (one byte), a mask of
// the arguments passed as a null address (one byte; bit k for argument k),
// then each argument: 4 bytes of an integer, 8 of a double, a text as its
// length (two bytes) and its bytes, nothing for a pointer; every number
// little-endian, as both platforms hold it. A call of index `sweep` stands
// for every day of the calendar (see the callers).
inline constexpr std::uint8_t sweep = 0xff;

// ---- Every day of the calendar --------------------------------------------
// The sweep call of the inputs file: each day from 0001-01-01 to 9999-12-31
// as a serial with a time of day that moves on by 7919 seconds a day (before
// 1899-12-30 the fraction counts the other way, as the calendar reads it),
// and a period code and a period letter that go round with the days.
inline constexpr std::int32_t first_day = -693593;
inline constexpr std::int32_t last_day = 2958465;

inline double sweep_serial(std::int32_t day)
{
    const auto second = static_cast<std::int32_t>(static_cast<std::int64_t>(day - first_day) * 7919 % 86400);
    const double fraction = second / 86400.0;
    return day >= 0 ? day + fraction : day - fraction;
}
inline std::int32_t sweep_code(std::int32_t day) { return (day - first_day) / 9 % 11; }
inline const char* sweep_letter(std::int32_t day)
{
    constexpr const char* letters[] = {"D", "M", "Q", "Y", "W", "x", ""};
    return letters[(day - first_day) / 9 % 7];
}
// Which of the nine single-serial calls a day gets beside its date-time text.
inline int sweep_kind(std::int32_t day) { return (day - first_day) % 9; }

}  // namespace zbwin

#endif  // ZBUDF_TESTS_WINDOWS_ENTRY_POINTS_H
