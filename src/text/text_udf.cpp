// The legacy entry points of the string functions (text.cpp), as the zbUdf
// module exports them. Each one reads its arguments as the server passes
// them, a null pointer as zero or the empty text, and calls the family's
// routine (zbudf_internal.h), as the external routines of
// src/udr/routines.cpp do. Text is in bytes; an in-place result is an address
// inside its argument.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <cstdint>

using zb::text_or_empty;
using zb::value_or_zero;

extern "C" {

// ---- Text -------------------------------------------------------------------

// The in-place functions answer SQL NULL for a null text: there is no
// buffer to return an address in.

int32_t ZB_length(const char* text) { return zb::text_length(text_or_empty(text)); }

char* ZB_ltrim(char* text) { return text != nullptr ? zb::trim_left(text) : nullptr; }

char* ZB_rtrim(char* text) { return text != nullptr ? zb::trim_right(text) : nullptr; }

char* ZB_trim(char* text) { return text != nullptr ? zb::trim_both(text) : nullptr; }

char* ZB_substr(char* text, const int32_t* start, const int32_t* length)
{
    if (text == nullptr)
        return nullptr;
    return zb::substring(text, value_or_zero(start), value_or_zero(length));
}

int32_t ZB_instr(const char* text, const char* pattern)
{
    return zb::position_of(text_or_empty(text), text_or_empty(pattern));
}

char* ZB_s_upper(char* text) { return text != nullptr ? zb::upper_1251(text) : nullptr; }

int32_t ZB_externalref(const char* text) { return zb::external_ref(text_or_empty(text)); }

}  // extern "C"
