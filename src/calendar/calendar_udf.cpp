// The legacy entry points of the date functions (dates.cpp, periods.cpp), as
// the zbUdf module exports them. Each one reads its arguments as the server
// passes them, a null pointer as zero or the empty text, and calls the
// family's routine (zbudf_internal.h), as the external routines of
// src/udr/routines.cpp do. A text result is written into a block of
// alloc_result, which the server frees (FREE_IT); without a block the result
// is a null pointer.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <cstdint>

using zb::text_or_empty;
using zb::value_or_zero;

extern "C" {

// ---- Dates ------------------------------------------------------------------

double ZB_encode_date(const int32_t* year, const int32_t* month, const int32_t* day)
{
    return zb::encode_date_of(value_or_zero(year), value_or_zero(month), value_or_zero(day));
}

double ZB_encode_time(const int32_t* hour, const int32_t* minute, const int32_t* second)
{
    return zb::encode_time_of(value_or_zero(hour), value_or_zero(minute), value_or_zero(second));
}

double ZB_now(void) { return zb::now_local(); }

int32_t ZB_day(const double* serial) { return zb::day_of(value_or_zero(serial)); }

int32_t ZB_month(const double* serial) { return zb::month_of(value_or_zero(serial)); }

int32_t ZB_year(const double* serial) { return zb::year_of(value_or_zero(serial)); }

int32_t ZB_day_of_week(const double* serial)
{
    return zb::weekday_from_monday(value_or_zero(serial));
}

char* ZB_date_to_str(const double* serial)
{
    char* out = zb::alloc_result();
    if (out != nullptr)
        zb::write_date(value_or_zero(serial), out);
    return out;
}

char* ZB_datetime_to_str(const double* serial)
{
    char* out = zb::alloc_result();
    if (out != nullptr)
        zb::write_datetime(value_or_zero(serial), out);
    return out;
}

// A null text reads as the empty one, which holds no point: 0.0.
double ZB_str_to_date(char* text)
{
    char empty[1] = {'\0'};
    return zb::parse_date(text != nullptr ? text : empty);
}

int32_t ZB_gettickcount(void) { return zb::tick_count(); }

// ---- Periods ----------------------------------------------------------------

double ZB_begindate(double serial, int32_t code)
{
    return zb::first_day(serial, static_cast<zb::Period>(code));
}

double ZB_enddate(double serial, int32_t code)
{
    return zb::last_day(serial, static_cast<zb::Period>(code));
}

double ZB_begin_of_period(const double* serial, const char* letter)
{
    const zb::Period period = zb::period_code_of_letter(text_or_empty(letter));
    return zb::first_day(value_or_zero(serial), period);
}

double ZB_end_of_period(const double* serial, const char* letter)
{
    const zb::Period period = zb::period_code_of_letter(text_or_empty(letter));
    return zb::last_day(value_or_zero(serial), period);
}

int32_t ZB_rangebegin(const int32_t* day, const int32_t* code)
{
    return zb::range_begin(value_or_zero(day), value_or_zero(code));
}

int32_t ZB_rangeend(const int32_t* day, const int32_t* code)
{
    return zb::range_end(value_or_zero(day), value_or_zero(code));
}

}  // extern "C"
