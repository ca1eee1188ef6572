// Plain snprintf builds of ROUND/RND, NUM_TO_STR, FORMAT and FORMATFLOAT,
// written the slow and obvious way from what each function is to do: the
// oracle that the module's fast paths must equal to the byte, and the
// baseline of the benchmarks. Plain functions over plain values, so that a
// fuzzer can call them too.
#ifndef ZBUDF_REFERENCE_NUMBERS_H
#define ZBUDF_REFERENCE_NUMBERS_H

#include <cstddef>
#include <cstdint>

namespace zbref {

// x rounded to n decimals through the integer text of x * 10^n nudged by
// 1e-9 away from zero ("%.0f" of the value rounded half away from zero,
// read back digit by digit); x itself where |x| * 10^n >= 2^53 and for
// infinities and NaN.
double round(double x, std::int32_t n);

// The text writers fill `out` of 256 bytes with a NUL-terminated text of at
// most 255 bytes and return its length; ten asterisks for a text that does
// not fit.

// "%f", trailing zeros and a bare point dropped, cut to 18 characters when
// the point comes before the 18th; asterisks when still longer.
std::size_t num_to_str(double x, char* out);
// "%0*.*f" at width w + d (+1 when d is not 0) and precision d (six when d
// is negative).
std::size_t format(double x, std::int32_t w, std::int32_t d, char* out);
// The mask formatter.
std::size_t formatfloat(const char* mask, double x, char* out);

}  // namespace zbref

#endif  // ZBUDF_REFERENCE_NUMBERS_H
