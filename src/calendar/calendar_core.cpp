// The serial-date calendar: proleptic Gregorian, 0001-01-01 to 9999-12-31.
//
// A serial date is a double whose whole part counts days from 1899-12-30
// (0.0) and whose fraction is the time of day: 40252.75 is 2010-03-15
// 18:00. The day number adds 693594 to the truncated serial, so that day 1
// is 0001-01-01 (serial -693593.0) and day 2958465 + 693594 is 9999-12-31.
// Day numbers of 0 or less are no date and decode to zero fields.
#include "zbudf_internal.h"

#include <cmath>
#include <cstdint>

namespace zb {

namespace {

// Month lengths of a leap year (row 0) and of a common year (row 1).
constexpr field month_lengths[2][12] = {
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

const field* month_row(field year) { return month_lengths[is_leap_year(year) ? 0 : 1]; }

// Month and day of each day of the year, 0 to 365, for a leap year (row 0)
// and a common year (row 1), where day 365 is no date: month 0, day 0.
struct MonthDay {
    std::uint8_t month, day;
};
struct DaysOfYear {
    MonthDay of[2][366];
    constexpr DaysOfYear() : of()
    {
        for (int row = 0; row < 2; ++row) {
            int d = 0;
            for (int m = 0; m < 12; ++m)
                for (int k = 0; k < month_lengths[row][m]; ++k, ++d)
                    of[row][d] = {static_cast<std::uint8_t>(m + 1), static_cast<std::uint8_t>(k + 1)};
            for (; d < 366; ++d)
                of[row][d] = {0, 0};
        }
    }
};
constexpr DaysOfYear days_of_year{};

// Day number of 1899-12-30, serial 0.0.
constexpr std::int32_t day_number_offset = 693594;

constexpr std::int32_t days_per_year = 365;
constexpr std::int32_t days_per_4_years = 4 * days_per_year + 1;        // 1461
constexpr std::int32_t days_per_100_years = 25 * days_per_4_years - 1;  // 36524
constexpr std::int32_t days_per_400_years = 4 * days_per_100_years + 1; // 146097

}  // namespace

std::int32_t whole_days_of(double serial)
{
    // Both bounds are exact doubles; the comparisons are false for NaN.
    if (serial > -2147483649.0 && serial < 2147483648.0)
        return static_cast<std::int32_t>(serial);
    return INT32_MIN;
}

std::int32_t day_number_of(double serial)
{
    // The sum wraps around in 32 bits: serials from 2146790054.0 up give
    // negative day numbers.
    const std::uint32_t sum = static_cast<std::uint32_t>(whole_days_of(serial)) +
                              static_cast<std::uint32_t>(day_number_offset);
    return static_cast<std::int32_t>(sum);
}

void div_mod(std::int32_t dividend, field divisor, field& quotient, field& remainder)
{
    const std::int32_t d = divisor;
    quotient = static_cast<field>(dividend / d);
    remainder = static_cast<field>(dividend % d);
}

// Without short-circuits: the tests are cheap, and a branch on them would be
// mispredicted for every fourth year of a mix of dates.
bool is_leap_year(field year)
{
    return (year % 4 == 0) & ((year % 100 != 0) | (year % 400 == 0));
}

field days_in_month(field year, field month) { return month_row(year)[month - 1]; }

void decode_date(double serial, field& year, field& month, field& day)
{
    year = month = day = 0;
    std::int32_t t = day_number_of(serial);
    if (t <= 0)
        return;
    t -= 1;  // [0, 2147483646]: days since 0001-01-01

    // Years past 65535 wrap around in the 16-bit year, as the fields do.
    std::uint32_t y = 1 + 400 * static_cast<std::uint32_t>(t / days_per_400_years);
    t %= days_per_400_years;  // [0, 146096]

    field i = 0;
    field d = 0;
    div_mod(t, days_per_100_years, i, d);
    if (i == 4) {  // the last day of a 400-year block
        i = 3;
        d = static_cast<field>(d + days_per_100_years);
    }
    y += 100u * i;

    div_mod(d, days_per_4_years, i, d);
    y += 4u * i;

    div_mod(d, days_per_year, i, d);
    if (i == 4) {  // the last day of a leap year
        i = 3;
        d = static_cast<field>(d + days_per_year);
    }
    y += i;  // d in [0, 365]

    // A wrapped year can be common where the day count needs a 366th day:
    // that day is no date, month 0 in the common row.
    const field wrapped_year = static_cast<field>(y);
    const MonthDay md = days_of_year.of[is_leap_year(wrapped_year) ? 0 : 1][d];
    if (md.month == 0)
        return;
    year = wrapped_year;
    month = md.month;
    day = md.day;
}

void decode_time(double serial, field& hour, field& minute, field& second, field& msec)
{
    // The fraction's magnitude as modf gives it, exact below 2^52; from 2^52
    // on every double is whole. Before 1899-12-30 the fraction still counts
    // forward from midnight: -1.25 is 06:00 of 1899-12-29.
    const double magnitude = std::fabs(serial);
    double fraction = 0.0;
    if (magnitude < 4503599627370496.0)  // 2^52; false for NaN
        fraction = magnitude - static_cast<double>(static_cast<std::int64_t>(magnitude));
    // No rounding: a product a hair below a whole millisecond is truncated.
    const std::int32_t ms_of_day = whole_days_of(fraction * 24 * 60 * 60 * 1000);  // [0, 86400000]

    field minutes_of_day = 0;
    field ms_of_minute = 0;
    div_mod(ms_of_day, 60 * 1000, minutes_of_day, ms_of_minute);
    div_mod(minutes_of_day, 60, hour, minute);
    div_mod(ms_of_minute, 1000, second, msec);
}

double encode_date(field year, field month, field day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12)
        return 0.0;
    const field* lengths = month_row(year);
    if (day < 1 || day > lengths[month - 1])
        return 0.0;
    std::int32_t days = day;
    for (field m = 1; m < month; ++m)
        days += lengths[m - 1];
    const std::int32_t i = year - 1;
    return i * days_per_year + i / 4 - i / 100 + i / 400 + days - day_number_offset;
}

double encode_time(field hour, field minute, field second)
{
    // At most 65535 * (3600 + 60 + 1) seconds: no overflow.
    const std::int32_t seconds = second + 60 * minute + 3600 * hour;
    return seconds / 86400.0;
}

std::int32_t day_of_week(double serial) { return day_number_of(serial) % 7 + 1; }

std::int32_t weekday_from_monday(double serial)
{
    if (day_number_of(serial) <= 0)
        return 0;
    const std::int32_t d = day_of_week(serial) - 1;
    return d == 0 ? 7 : d;
}

}  // namespace zb
