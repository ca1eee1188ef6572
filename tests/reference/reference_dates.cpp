// The date texts the slow and obvious way. Nothing here is shared with the
// library's own calendar: the decoding is written out again, step by step,
// so that a fault in the library's decoding shows as a difference too.
#include "reference_dates.h"

#include <cmath>
#include <cstdio>

namespace zbref {

namespace {

bool leap(unsigned year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The serial truncated toward zero, or -2^31 where that does not fit 32 bits.
std::int64_t truncated_days(double serial)
{
    if (!(serial > -2147483649.0 && serial < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int64_t>(std::trunc(serial));
}

}  // namespace

void decode_date(double serial, std::uint16_t& year, std::uint16_t& month, std::uint16_t& day)
{
    year = month = day = 0;
    // Day 1 is 0001-01-01; the sum wraps around in 32 bits.
    const auto sum = static_cast<std::uint32_t>(truncated_days(serial) + 693594);
    const auto t = static_cast<std::int32_t>(sum);
    if (t <= 0)
        return;
    std::int64_t rest = t - 1;
    std::int64_t y = 1 + 400 * (rest / 146097);
    rest %= 146097;
    std::int64_t centuries = rest / 36524;
    if (centuries == 4)
        centuries = 3;
    rest -= centuries * 36524;
    y += 100 * centuries;
    y += 4 * (rest / 1461);
    rest %= 1461;
    std::int64_t years = rest / 365;
    if (years == 4)
        years = 3;
    rest -= years * 365;
    y += years;

    const auto wrapped = static_cast<std::uint16_t>(y);
    int lengths[12] = {31, leap(wrapped) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0;
    while (m < 12 && rest >= lengths[m]) {
        rest -= lengths[m];
        ++m;
    }
    if (m == 12)  // a 366th day in a common year: no date
        return;
    year = wrapped;
    month = static_cast<std::uint16_t>(m + 1);
    day = static_cast<std::uint16_t>(rest + 1);
}

void decode_time(double serial, std::uint16_t& hour, std::uint16_t& minute,
                 std::uint16_t& second, std::uint16_t& msec)
{
    double whole = 0.0;
    double fraction = std::fabs(std::modf(serial, &whole));
    if (!(fraction < 1.0))  // NaN
        fraction = 0.0;
    const auto ms = static_cast<std::int32_t>(fraction * 24 * 60 * 60 * 1000);
    hour = static_cast<std::uint16_t>(ms / 3600000);
    minute = static_cast<std::uint16_t>(ms / 60000 % 60);
    second = static_cast<std::uint16_t>(ms / 1000 % 60);
    msec = static_cast<std::uint16_t>(ms % 1000);
}

std::size_t write_date(double serial, char* out)
{
    std::uint16_t y = 0, m = 0, d = 0;
    decode_date(serial, y, m, d);
    const int n = std::snprintf(out, 256, "%.2d.%.2d.%.4d", d, m, y);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t write_datetime(double serial, char* out)
{
    std::uint16_t y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    decode_date(serial, y, m, d);
    decode_time(serial, h, mi, s, ms);
    const int n = std::snprintf(out, 256, "%.2d.%.2d.%.4d %.2d:%.2d:%.2d", d, m, y, h, mi, s);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace zbref
