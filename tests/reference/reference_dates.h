// The date texts written the slow and obvious way: the fields of a serial
// date decoded step by step, then printed with snprintf. The oracle of the
// differential tests and the baseline of the benchmarks.
#ifndef ZBUDF_REFERENCE_DATES_H
#define ZBUDF_REFERENCE_DATES_H

#include <cstddef>
#include <cstdint>

namespace zbref {

// Year, month and day of a serial date; all 0 where it is no date (day
// number 0 or below, NaN, beyond 32 bits, or the 366th day of a wrapped
// common year). Years past 65535 wrap around in 16 bits.
void decode_date(double serial, std::uint16_t& year, std::uint16_t& month, std::uint16_t& day);
// Hour, minute, second and millisecond of the fraction's magnitude, truncated.
void decode_time(double serial, std::uint16_t& hour, std::uint16_t& minute,
                 std::uint16_t& second, std::uint16_t& msec);

// "%.2d.%.2d.%.4d" of day, month, year into out (at least 256 bytes).
// Returns the text's length.
std::size_t write_date(double serial, char* out);
// "%.2d.%.2d.%.4d %.2d:%.2d:%.2d" of day, month, year, hour, minute, second
// into out (at least 256 bytes). Returns the text's length.
std::size_t write_datetime(double serial, char* out);

}  // namespace zbref

#endif  // ZBUDF_REFERENCE_DATES_H
