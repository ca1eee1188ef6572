// Exact fixed-point text of a double, the text "%0*.*f" writes for it,
// without the C library's conversion: the numbers' fast path.
#ifndef ZBUDF_NUMBERS_FIXED_TEXT_H
#define ZBUDF_NUMBERS_FIXED_TEXT_H

#include <cstddef>
#include <cstdint>

namespace zb::fixed {

// x as printf rounds it to `precision` decimals: the sign bit, the whole
// part and the decimals as one integer below 10^precision.
struct Parts {
    bool negative;
    std::uint64_t whole;
    std::uint64_t fraction;
};

inline constexpr std::int32_t max_split_decimals = 19;

// For 0 <= precision <= 19 and finite |x| < 2^64: fills `p` and returns
// true. False for infinities, NaN and |x| >= 2^64.
bool split(double x, std::int32_t precision, Parts& p);

// Writes into out the NUL-terminated text that
// snprintf("%0*.*f", width, precision, x) writes, for 0 <= precision <= 255
// and 0 <= width <= 255, and returns its length; a NaN of either sign is
// written as write_not_a_number writes it. Returns 0, with out left
// undefined, where it does not answer: x infinite, |x| >= 2^64, nonzero
// |x| below 2^-72 with more than 21 decimals, or a text longer than `room`
// bytes (out holds room + 1). The caller then takes the C library's
// conversion.
std::size_t write(double x, std::int32_t precision, std::int32_t width, char* out, std::size_t room);

// "nan", blank-padded on the left to `width` as the conversion pads a text
// that is no number, and its length; 0 when that is longer than `room`.
// Every NaN gets this text, whatever its sign bit: C libraries write the
// sign of a NaN differently ("-nan", "nan"), and the text must not depend
// on the platform.
std::size_t write_not_a_number(std::int32_t width, char* out, std::size_t room);

}  // namespace zb::fixed

#endif  // ZBUDF_NUMBERS_FIXED_TEXT_H
