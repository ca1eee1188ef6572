// The 51 entry points of the UDF module as the server calls them: the
// arguments each takes (by address unless marked by value, text as a
// CSTRING(n) buffer of n + 1 bytes) and the form of its result. The
// comparison of the Windows modules with the Linux ones calls every one of
// them from this table, on the same inputs on both platforms.
#ifndef ZBUDF_TESTS_WINDOWS_ENTRY_POINTS_H
#define ZBUDF_TESTS_WINDOWS_ENTRY_POINTS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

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

using A = Arg;
using R = Result;

inline constexpr EntryPoint entry_points[] = {
    {"ZB_bitand", R::integer, 2, {A::integer, A::integer}, {}},
    {"ZB_bitor", R::integer, 2, {A::integer, A::integer}, {}},
    {"ZB_bitxor", R::integer, 2, {A::integer, A::integer}, {}},
    {"ZB_bitnot", R::integer, 1, {A::integer}, {}},
    {"ZB_chkbit", R::integer, 2, {A::integer, A::integer}, {}},
    {"ZB_cmpint", R::integer, 3, {A::integer, A::integer, A::integer}, {}},
    {"ZB_cmpfloat", R::integer, 3, {A::real, A::real, A::integer}, {}},
    {"ZB_cmpstr", R::integer, 3, {A::text, A::text, A::integer}, {250, 250}},
    {"ZB_iifi", R::integer, 3, {A::integer, A::integer, A::integer}, {}},
    {"ZB_iiff", R::real, 3, {A::integer, A::real, A::real}, {}},
    {"ZB_iifs", R::arg_text, 3, {A::integer, A::text, A::text}, {0, 250, 250}},
    {"ZB_length", R::integer, 1, {A::text}, {180}},
    {"ZB_trim", R::arg_text, 1, {A::text}, {180}},
    {"ZB_ltrim", R::arg_text, 1, {A::text}, {180}},
    {"ZB_rtrim", R::arg_text, 1, {A::text}, {180}},
    {"ZB_substr", R::arg_text, 3, {A::text, A::integer, A::integer}, {180}},
    {"ZB_instr", R::integer, 2, {A::text, A::text}, {180, 180}},
    {"ZB_s_upper", R::arg_text, 1, {A::text}, {250}},
    {"ZB_externalref", R::integer, 1, {A::text}, {180}},
    {"ZB_abs", R::real, 1, {A::real}, {}},
    {"ZB_sign", R::real, 1, {A::real}, {}},
    {"ZB_mod", R::integer, 2, {A::integer, A::integer}, {}},
    {"ZB_safediv", R::real, 3, {A::real, A::real, A::real}, {}},
    {"ZB_round", R::real, 2, {A::real, A::integer}, {}},
    {"ZB_num_to_str", R::free_text, 1, {A::real}, {}},
    {"ZB_str_to_num", R::real, 1, {A::text}, {18}},
    {"ZB_format", R::free_text, 3, {A::real, A::integer, A::integer}, {}},
    {"ZB_formatfloat", R::free_text, 2, {A::text, A::real}, {60}},
    {"ZB_encode_date", R::real, 3, {A::integer, A::integer, A::integer}, {}},
    {"ZB_encode_time", R::real, 3, {A::integer, A::integer, A::integer}, {}},
    {"ZB_now", R::real, 0, {}, {}},
    {"ZB_day", R::integer, 1, {A::real}, {}},
    {"ZB_month", R::integer, 1, {A::real}, {}},
    {"ZB_year", R::integer, 1, {A::real}, {}},
    {"ZB_day_of_week", R::integer, 1, {A::real}, {}},
    {"ZB_date_to_str", R::free_text, 1, {A::real}, {}},
    {"ZB_datetime_to_str", R::free_text, 1, {A::real}, {}},
    {"ZB_str_to_date", R::real, 1, {A::text}, {12}},
    {"ZB_gettickcount", R::integer, 0, {}, {}},
    {"ZB_begindate", R::real, 2, {A::real_value, A::integer_value}, {}},
    {"ZB_enddate", R::real, 2, {A::real_value, A::integer_value}, {}},
    {"ZB_begin_of_period", R::real, 2, {A::real, A::text}, {0, 1}},
    {"ZB_end_of_period", R::real, 2, {A::real, A::text}, {0, 1}},
    {"ZB_rangebegin", R::integer, 2, {A::integer, A::integer}, {}},
    {"ZB_rangeend", R::integer, 2, {A::integer, A::integer}, {}},
    {"getudf", R::const_text, 1, {A::integer}, {}},
    {"getparam", R::integer, 1, {A::integer}, {}},
    {"ZB_log", R::integer, 2, {A::pointer, A::pointer}, {}},
    {"ZB_dump", R::pointer, 1, {A::pointer}, {}},
    {"ZB_rand", R::integer, 0, {}, {}},
    {"ZB_timer", R::integer, 0, {}, {}},
};

inline constexpr std::size_t entry_point_count = std::size(entry_points);
static_assert(entry_point_count == 51);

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
