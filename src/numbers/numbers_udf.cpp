// The legacy entry points of the numeric functions (rounding.cpp,
// numtext.cpp, mask.cpp), as the zbUdf module exports them. Each one reads
// its arguments as the server passes them, a null pointer as zero or the
// empty text, and calls the family's routine (zbudf_internal.h), as the
// external routines of src/udr/routines.cpp do. A text result is written into
// a block of alloc_result, which the server frees (FREE_IT); without a block
// the result is a null pointer.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <cstdint>

using zb::text_or_empty;
using zb::value_or_zero;

extern "C" {

// ---- Rounding and arithmetic ------------------------------------------------

double ZB_round(const double* value, const int32_t* decimals)
{
    return zb::round_by_text(value_or_zero(value), value_or_zero(decimals));
}

double ZB_abs(const double* value) { return zb::absolute(value_or_zero(value)); }

double ZB_sign(const double* value) { return zb::sign_of(value_or_zero(value)); }

int32_t ZB_mod(const int32_t* dividend, const int32_t* divisor)
{
    return zb::remainder_of(value_or_zero(dividend), value_or_zero(divisor));
}

double ZB_safediv(const double* numerator, const double* denominator, const double* fallback)
{
    return zb::safe_divide(value_or_zero(numerator), value_or_zero(denominator),
                           value_or_zero(fallback));
}

// ---- Numbers as text --------------------------------------------------------

char* ZB_num_to_str(const double* value)
{
    char* out = zb::alloc_result();
    if (out != nullptr)
        zb::write_num_to_str(value_or_zero(value), out);
    return out;
}

char* ZB_format(const double* value, const int32_t* width, const int32_t* decimals)
{
    char* out = zb::alloc_result();
    if (out != nullptr)
        zb::write_format(value_or_zero(value), value_or_zero(width), value_or_zero(decimals), out);
    return out;
}

double ZB_str_to_num(const char* text) { return zb::number_of_text(text_or_empty(text)); }

// ---- FORMATFLOAT ------------------------------------------------------------

char* ZB_formatfloat(const char* mask, const double* value)
{
    char* out = zb::alloc_result();
    if (out != nullptr)
        zb::write_formatfloat(text_or_empty(mask), value_or_zero(value), out);
    return out;
}

}  // extern "C"
