// The legacy entry points of the comparisons, choices and bit operations
// (bits.cpp, compare.cpp), as the zbUdf module exports them. Each one reads
// its arguments as the server passes them, a null pointer as zero or the
// empty text, and calls the family's routine (zbudf_internal.h), as the
// external routines of src/udr/routines.cpp do.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <cstdint>

using zb::text_or_empty;
using zb::value_or_zero;

extern "C" {

// ---- Bit operations ---------------------------------------------------------

int32_t ZB_bitand(const int32_t* a, const int32_t* b)
{
    return zb::bit_and(value_or_zero(a), value_or_zero(b));
}

int32_t ZB_bitor(const int32_t* a, const int32_t* b)
{
    return zb::bit_or(value_or_zero(a), value_or_zero(b));
}

int32_t ZB_bitxor(const int32_t* a, const int32_t* b)
{
    return zb::bit_xor(value_or_zero(a), value_or_zero(b));
}

int32_t ZB_bitnot(const int32_t* a) { return zb::bit_not(value_or_zero(a)); }

int32_t ZB_chkbit(const int32_t* a, const int32_t* bit)
{
    return zb::check_bit(value_or_zero(a), value_or_zero(bit));
}

// ---- Comparisons and choices ------------------------------------------------

int32_t ZB_cmpint(const int32_t* a, const int32_t* b, const int32_t* op)
{
    return zb::compare_int(value_or_zero(a), value_or_zero(b), value_or_zero(op));
}

int32_t ZB_cmpfloat(const double* a, const double* b, const int32_t* op)
{
    return zb::compare_float(value_or_zero(a), value_or_zero(b), value_or_zero(op));
}

int32_t ZB_cmpstr(const char* a, const char* b, const int32_t* op)
{
    return zb::compare_text(text_or_empty(a), text_or_empty(b), value_or_zero(op));
}

int32_t ZB_iifi(const int32_t* cond, const int32_t* x, const int32_t* y)
{
    return zb::chooses_first(value_or_zero(cond)) ? value_or_zero(x) : value_or_zero(y);
}

double ZB_iiff(const int32_t* cond, const double* x, const double* y)
{
    return zb::chooses_first(value_or_zero(cond)) ? value_or_zero(x) : value_or_zero(y);
}

// The chosen text itself is the result: a null one is SQL NULL.
char* ZB_iifs(const int32_t* cond, char* x, char* y)
{
    return zb::chooses_first(value_or_zero(cond)) ? x : y;
}

}  // extern "C"
