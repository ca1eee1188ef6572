// First and last day of the period that contains a serial date (the periods
// and their SQL codes: Period in zbudf_internal.h). Bounds that fall outside
// 0001-01-01 .. 9999-12-31 come out as 0.0.
//
// The fields are 16-bit throughout, as decode_date gives them. Before
// 0001-01-01 they are all 0, and so is every bound but the value's,
// everything's and the ends of five and twenty-five years (0004-12-31,
// 0024-12-31).
#include "zbudf_internal.h"

#include <cstdint>

namespace {

using zb::field;
using zb::Period;

constexpr double everything_begins = -5.0;
constexpr double everything_ends = 99999999.0;

// Month 0 (a serial that is no date) has no length; bounds built on it are
// 0.0 whatever length it would get.
field month_length(field year, field month) { return month == 0 ? 0 : zb::days_in_month(year, month); }

struct Fields {
    field year = 0;
    field month = 0;
    field day = 0;
};

Fields fields_of(double serial)
{
    Fields f;
    zb::decode_date(serial, f.year, f.month, f.day);
    return f;
}

}  // namespace

namespace zb {

double first_day(double serial, Period period)
{
    if (period == Period::value)
        return serial;
    if (period == Period::everything)
        return everything_begins;
    auto [year, month, day] = fields_of(serial);
    switch (period) {
    case Period::pentad:
        day = static_cast<field>(day == 31 ? 26 : (day - 1) / 5 * 5 + 1);
        break;
    case Period::month:
        day = 1;
        break;
    case Period::quarter:
        day = 1;
        month = static_cast<field>(month - (month - 1) % 3);
        break;
    case Period::year:
        day = 1;
        month = 1;
        break;
    case Period::five_years:
        year = static_cast<field>(year / 5 * 5);
        day = 1;
        month = 1;
        break;
    case Period::twenty_five_years:
        year = static_cast<field>(year / 25 * 25);
        day = 1;
        month = 1;
        break;
    case Period::week:
        day = static_cast<field>(day - zb::weekday_from_monday(serial) + 1);
        if (static_cast<std::int16_t>(day) <= 0) {
            // Count back from the end of the previous month.
            month = static_cast<field>(month - 1);
            if (static_cast<std::int16_t>(month) <= 0) {
                year = static_cast<field>(year - 1);
                month = 12;
            }
            day = static_cast<field>(zb::days_in_month(year, month) + day);
        }
        break;
    default:
        break;
    }
    return zb::encode_date(year, month, day);
}

double last_day(double serial, Period period)
{
    if (period == Period::value)
        return serial;
    if (period == Period::everything)
        return everything_ends;
    auto [year, month, day] = fields_of(serial);
    switch (period) {
    case Period::pentad:
        day = static_cast<field>((day - 1) / 5 * 5 + 5);
        if (day >= 30)
            day = month_length(year, month);
        break;
    case Period::month:
        day = month_length(year, month);
        break;
    case Period::quarter:
        month = static_cast<field>(month + 2 - (month - 1) % 3);
        day = month_length(year, month);
        break;
    case Period::year:
        day = 31;
        month = 12;
        break;
    case Period::five_years:
        year = static_cast<field>(year / 5 * 5 + 4);
        day = 31;
        month = 12;
        break;
    case Period::twenty_five_years:
        year = static_cast<field>(year / 25 * 25 + 24);
        day = 31;
        month = 12;
        break;
    case Period::week:
        day = static_cast<field>(day - zb::weekday_from_monday(serial) + 7);
        if (day > month_length(year, month)) {
            day = static_cast<field>(day - month_length(year, month));
            month = static_cast<field>(month + 1);
            if (month > 12) {
                year = static_cast<field>(year + 1);
                month = 1;
            }
        }
        break;
    default:
        break;
    }
    return zb::encode_date(year, month, day);
}

// Only the first byte counts, case-sensitively; every byte without a period
// of its own, the NUL of an empty text included, selects everything.
Period period_code_of_letter(const char* letter)
{
    switch (*letter) {
    case 'D':
        return Period::value;
    case 'M':
        return Period::month;
    case 'Q':
        return Period::quarter;
    case 'Y':
        return Period::year;
    case 'W':
        return Period::week;
    case '-':
    default:
        return Period::everything;
    }
}

// The bounds of whole day counts are whole day counts within 32 bits (the
// day itself for the value); the conversion back is checked all the same.
std::int32_t range_begin(std::int32_t day, std::int32_t code)
{
    return whole_days_of(first_day(day, static_cast<Period>(code)));
}

std::int32_t range_end(std::int32_t day, std::int32_t code)
{
    return whole_days_of(last_day(day, static_cast<Period>(code)));
}

}  // namespace zb
