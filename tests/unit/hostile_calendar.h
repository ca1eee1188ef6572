// Inputs a caller should not pass to the calendar's entry points: doubles
// that are no ordinary serial (NaN, infinities, the ends of 32 bits, the wrap
// of the day number and of the 16-bit year), period codes and integers at
// the limits. Each answer must still be a well-formed value; built with the
// sanitizers, the tests also show that nothing traps or reads outside its
// buffers.
#ifndef ZBUDF_TESTS_HOSTILE_CALENDAR_H
#define ZBUDF_TESTS_HOSTILE_CALENDAR_H

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace hostile {

inline constexpr double first_serial = -693593.0;  // 0001-01-01
inline constexpr double last_serial = 2958465.0;   // 9999-12-31

inline const double doubles[] = {
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    std::bit_cast<double>(std::uint64_t{0x7FF0000000000001}),  // signalling NaN
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    DBL_MAX,
    -DBL_MAX,
    1e300,
    -1e300,
    9.3e18,
    -9.3e18,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    DBL_MIN,
    -0.0,
    0.0,
    std::nextafter(1.0, 0.0),
    -std::nextafter(1.0, 0.0),
    -1.5,
    -1.25,
    -693593.5,
    -693594.0,
    -693594.5,
    -693595.75,
    first_serial,
    last_serial,
    last_serial + 0.999999,
    last_serial + 1,
    99999999.0,
    23242572.0,
    23242573.0,
    23279463.0,   // a wrapped common year that would need a 366th day
    23279463.5,
    2146790053.0,
    2146790053.999,
    2146790054.0,
    2147483647.0,
    std::nextafter(2147483648.0, 0.0),
    2147483648.0,
    -2147483648.0,
    -2147483648.75,
    -2147483649.0,
    std::nextafter(-2147483649.0, 0.0),
    4294967296.0 + 40315.0,
};

inline constexpr std::int32_t codes[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                         10, 11, 65536 + 3, INT32_MAX};

inline constexpr std::int32_t ints[] = {INT32_MIN, INT32_MIN + 1, -65536, -1, 0, 1, 12, 31, 65535,
                                        65536, 65536 + 2010, 2958465, 2958466, -693593, -693594,
                                        INT32_MAX};

// A whole serial of the calendar, or the 0.0 of a bound outside it.
inline bool is_date_or_zero(double v)
{
    return v == 0.0 || (v >= first_serial && v <= last_serial && v == std::floor(v));
}

}  // namespace hostile

#endif  // ZBUDF_TESTS_HOSTILE_CALENDAR_H
