// Internal routines shared between the module's source files. Nothing here is
// exported: the module is built with hidden visibility and a version script
// that names only the entry points of zbudf.h.
#ifndef ZBUDF_INTERNAL_H
#define ZBUDF_INTERNAL_H

#include <cstddef>
#include <cstdint>

namespace zb {

// ---- Result buffers -------------------------------------------------------

// Size of every FREE_IT result: at most 255 bytes of text and the NUL.
inline constexpr std::size_t result_size = 256;

// One block of result_size bytes from ib_util_malloc, owned by the server
// once returned to it; nullptr when the allocator yields no block.
char* alloc_result();

// ---- Calendar core --------------------------------------------------------
// A serial date is a double: the whole part counts days from 1899-12-30
// (0.0), the fraction is the time of day. A day number is the serial date
// truncated toward zero plus 693594: day 1 is 0001-01-01.

// Calendar fields (year, month, day, hour, minute, second, millisecond).
using field = std::uint16_t;

// The serial truncated toward zero; -2147483648 for NaN and for serials whose
// truncation does not fit 32 bits.
std::int32_t whole_days_of(double serial);
std::int32_t day_number_of(double serial);
// Truncating division; both results cut to 16 bits. Requires divisor > 0.
void div_mod(std::int32_t dividend, field divisor, field& quotient, field& remainder);
bool is_leap_year(field year);
// Requires 1 <= month <= 12.
field days_in_month(field year, field month);
void decode_date(double serial, field& year, field& month, field& day);
void decode_time(double serial, field& hour, field& minute, field& second, field& msec);
// 0.0 for a date outside 0001-01-01 .. 9999-12-31 or not in the calendar.
double encode_date(field year, field month, field day);
double encode_time(field hour, field minute, field second);
// 1 = Sunday .. 7 = Saturday for day numbers above 0.
std::int32_t day_of_week(double serial);

// ---- Numbers --------------------------------------------------------------

// x rounded to n decimals through its decimal text; an exact half goes away
// from zero, negative n rounds to a whole number. Gives x itself for
// infinities and NaN, for values whose scaled integer text would pass 127
// characters, and from 10 decimals on wherever |x| * 10^n >= 2^53.
double round_by_text(double x, std::int32_t n);

}  // namespace zb

#endif  // ZBUDF_INTERNAL_H
