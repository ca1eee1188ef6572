// Date functions of SQL: serial dates built from and split into fields, the
// current local date-time, day.month.year text both ways, and the clock.
// Every INTEGER field argument enters the calendar as its low 16 bits, so
// the year 67546 acts as 2010.
#include "zbudf_internal.h"

#include <cstdint>
#include <cstring>
#include <ctime>

namespace {

using zb::field;

// Calendar fields of a serial date; all 0 where it is no date.
struct Date {
    field year, month, day;
};

Date date_of(double serial)
{
    Date d{};
    zb::decode_date(serial, d.year, d.month, d.day);
    return d;
}

// The local calendar time of a clock reading, by the C library's reentrant
// conversion; false where there is none. Windows' C library names it
// localtime_s, with the arguments the other way round.
bool local_time_of(std::time_t clock, std::tm& local)
{
#if defined(_WIN32)
    return localtime_s(&local, &clock) == 0;
#else
    return localtime_r(&clock, &local) != nullptr;
#endif
}

// The integer at the start of a text as atoi reads it (leading white space,
// a sign, digits up to the first non-digit), saturated to 32 bits instead of
// undefined beyond them, then cut to a 16-bit field.
field field_of_text(const char* s)
{
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    constexpr std::int64_t limit = std::int64_t{INT32_MAX} + 1;
    std::int64_t magnitude = 0;  // [0, limit]
    for (; *s >= '0' && *s <= '9'; ++s) {
        magnitude = magnitude * 10 + (*s - '0');
        if (magnitude > limit)
            magnitude = limit;
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<field>(value);
}

// ---- Field text -----------------------------------------------------------
// The date texts are "%.2d.%.2d.%.4d" and "%.2d.%.2d.%.4d %.2d:%.2d:%.2d" of
// the fields, which print a 16-bit field as its one to five digits with
// zeros in front up to the precision, and no sign.

using zb::put_pair;

// Four digits of v < 10000, zeros in front.
char* put_four(char* p, unsigned v) { return put_pair(put_pair(p, v / 100), v % 100); }

// v as "%.4d" prints it: four digits, or five from 10000 on.
char* put_at_least_4(char* p, field value)
{
    unsigned v = value;
    if (v >= 10000) {
        *p++ = static_cast<char>('0' + v / 10000);  // at most 6
        v %= 10000;
    }
    return put_four(p, v);
}

// v as "%.2d" prints it: two digits, or as many as it has from 100 on.
char* put_at_least_2(char* p, field value)
{
    const unsigned v = value;
    if (v < 100)  // every month, day, hour, minute and second
        return put_pair(p, v);
    if (v < 1000) {
        *p++ = static_cast<char>('0' + v / 100);
        return put_pair(p, v % 100);
    }
    return put_at_least_4(p, value);
}

// day.month.year, no NUL.
char* put_date(char* p, const Date& d)
{
    p = put_at_least_2(p, d.day);
    *p++ = '.';
    p = put_at_least_2(p, d.month);
    *p++ = '.';
    return put_at_least_4(p, d.year);
}

}  // namespace

namespace zb {

double encode_date_of(std::int32_t year, std::int32_t month, std::int32_t day)
{
    return encode_date(static_cast<field>(year), static_cast<field>(month),
                       static_cast<field>(day));
}

double encode_time_of(std::int32_t hour, std::int32_t minute, std::int32_t second)
{
    return encode_time(static_cast<field>(hour), static_cast<field>(minute),
                       static_cast<field>(second));
}

std::int32_t day_of(double serial) { return date_of(serial).day; }

std::int32_t month_of(double serial) { return date_of(serial).month; }

std::int32_t year_of(double serial) { return date_of(serial).year; }

double now_local()
{
    const std::time_t clock = std::time(nullptr);
    std::tm local{};
    if (!local_time_of(clock, local))
        return 0.0;
    // tm_year counts from 1900, tm_mon from 0; the year is summed wide so
    // that no clock reading can overflow it.
    const auto year = static_cast<field>(static_cast<std::int64_t>(local.tm_year) + 1900);
    const auto month = static_cast<field>(local.tm_mon + 1);
    return zb::encode_date(year, month, static_cast<field>(local.tm_mday)) +
           zb::encode_time(static_cast<field>(local.tm_hour), static_cast<field>(local.tm_min),
                           static_cast<field>(local.tm_sec));
}

// Writes at most 11 bytes and the NUL (31.12.65535).
std::size_t write_date(double serial, char* out)
{
    char* p = put_date(out, date_of(serial));
    *p = '\0';
    return static_cast<std::size_t>(p - out);
}

// Writes at most 35 bytes and the NUL: six fields of at most five digits.
std::size_t write_datetime(double serial, char* out)
{
    const Date d = date_of(serial);
    field hour = 0;
    field minute = 0;
    field second = 0;
    field msec = 0;
    zb::decode_time(serial, hour, minute, second, msec);
    char* p = put_date(out, d);
    *p++ = ' ';
    p = put_at_least_2(p, hour);
    *p++ = ':';
    p = put_at_least_2(p, minute);
    *p++ = ':';
    p = put_at_least_2(p, second);
    *p = '\0';
    return static_cast<std::size_t>(p - out);
}

// day.month.year, read in place: the points are overwritten with NUL. Missing
// parts default to 30.12.1899; a text without a point gives 0.0.
double parse_date(char* text)
{
    char* first = std::strchr(text, '.');
    if (first == nullptr)
        return encode_date(1899, 12, 30);
    *first = '\0';
    const field day = field_of_text(text);
    char* second = std::strchr(first + 1, '.');
    if (second == nullptr)
        return zb::encode_date(1899, 12, day);
    *second = '\0';
    return zb::encode_date(field_of_text(second + 1), field_of_text(first + 1), day);
}

// Seconds since 1970-01-01 00:00:00 UTC, modulo 2^32, read as signed.
std::int32_t tick_count()
{
    const auto seconds = static_cast<std::int64_t>(std::time(nullptr));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
}

}  // namespace zb
