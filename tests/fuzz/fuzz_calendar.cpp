// Fuzz target: the calendar entry points (ENCODE_DATE, ENCODE_TIME, DAY_,
// MONTH_, YEAR_, DAY_OF_WEEK, DATE_TO_STR, the date-time text, STR_TO_DATE,
// the period bounds by letter, by code and by value). Within the calendar
// (0001-01-01 .. 9999-12-31) a date's fields encode back to its day, its
// text reads back as it, consecutive days have consecutive weekdays, and
// every period contains its date. Everywhere the date texts equal their
// plain snprintf builds (tests/reference) to the byte.
#include "fuzz_support.h"
#include "reference_dates.h"
#include "zbudf.h"

namespace {

using zbfuzz::Args;
using zbfuzz::check;
using zbfuzz::Nullable;
using zbfuzz::NullableText;
using zbfuzz::same_bits;
using zbfuzz::show;
using zbfuzz::take_result;
using zbfuzz::Text;

// Serials count days from 1899-12-30, which is day 0. Both bounds are whole days and belong to the
// calendar.
constexpr double first_serial = -693593.0;  // 0001-01-01
constexpr double last_serial = 2958465.0;   // 9999-12-31

// The day a serial names: its whole part, truncated toward zero.
bool in_calendar(double s) { return s > first_serial - 1.0 && s < last_serial + 1.0; }

double encode(std::int32_t y, std::int32_t m, std::int32_t d) { return ZB_encode_date(&y, &m, &d); }

struct Fields {
    std::int32_t day, month, year, weekday;
};

Fields fields_of(double s)
{
    return {ZB_day(&s), ZB_month(&s), ZB_year(&s), ZB_day_of_week(&s)};
}

// Zero-padded as DD.MM.YYYY: 15 March 2010 gives "15.03.2010", and fields that are all zero give
// "00.00.0000". Three int fields of any value fit the buffer.
std::string date_text(const Fields& f)
{
    char b[64];
    std::snprintf(b, sizeof b, "%02d.%02d.%04d", f.day, f.month, f.year);
    return b;
}

void fields(Args& a)
{
    const double s = a.real();
    const Fields f = fields_of(s);
    const std::string text = take_result(ZB_date_to_str(&s), "DATE_TO_STR", 11);
    const std::string long_text = take_result(ZB_datetime_to_str(&s), "DATETIME_TO_STR", 35);
    const std::string d = show(s) + " " + date_text(f);
    // One buffer serves both reference builds. Each writer returns the length it wrote, and each
    // comparison ends before the next writer overwrites the bytes.
    char reference[zbfuzz::result_size];
    check(text == std::string_view(reference, zbref::write_date(s, reference)), "DATE_TO_STR differs from the reference",
          d + " " + text);
    check(long_text == std::string_view(reference, zbref::write_datetime(s, reference)),
          "date-time text differs from the reference", d + " " + long_text);
    // These limits hold for any serial, a NaN or one outside the calendar included, so zero is
    // allowed here. The lower bound of 1 applies only after the in_calendar return, where a NaN
    // leaves too.
    check(f.day >= 0 && f.day <= 31 && f.month >= 0 && f.month <= 12 && f.year >= 0 && f.year <= 65535,
          "fields out of range", d);
    check(f.weekday >= 0 && f.weekday <= 7, "DAY_OF_WEEK out of range", d);
    check(text == date_text(f), "DATE_TO_STR differs from the fields", d + " " + text);
    check(long_text.rfind(text + ' ', 0) == 0, "date-time text does not open with the date", long_text);
    if (!in_calendar(s)) return;

    // The cut is toward zero on both sides of day 0: 40252.75 names day 40252 (15 March 2010) and
    // -1.25 names day -1 (29 December 1899).
    const double day = std::trunc(s);
    check(f.year >= 1 && f.year <= 9999 && f.month >= 1 && f.day >= 1, "no fields inside the calendar", d);
    check(encode(f.year, f.month, f.day) == day, "fields do not encode back to the day", d);
    check(f.weekday >= 1, "no weekday inside the calendar", d);
    // The last day is left out because its successor lies outside the calendar, and days before 0
    // are not tried. Weekday 7 wraps to 7 % 7 + 1 = 1.
    if (day >= 0.0 && day < last_serial) {
        const double next = day + 1.0;
        check(ZB_day_of_week(&next) == f.weekday % 7 + 1, "weekdays not consecutive", d);
    }
    // The text reads back as the day (STR_TO_DATE works in place).
    Text t(text, 12, a.flag());
    // The text carries no time of day, so the comparison is with day and not with s: 40252.75
    // prints as "15.03.2010" and reads back as 40252.
    check(ZB_str_to_date(t.get()) == day, "STR_TO_DATE of DATE_TO_STR", d);
    // The time of day of the text is a time of day.
    int hh = -1, mm = -1, ss = -1;
    // The scan starts just past the date, at the blank. All three numbers must be read, and a time
    // rounded up to 24:00:00 or to a second of 60 fails.
    check(std::sscanf(long_text.c_str() + text.size(), " %d:%d:%d", &hh, &mm, &ss) == 3 && hh >= 0 &&
              hh < 24 && mm >= 0 && mm < 60 && ss >= 0 && ss < 60,
          "date-time text has no time of day", long_text);
}

void encoding(Args& a)
{
    const std::int32_t y = a.integer();
    // 0 to 13 is every month with one invalid value on either side; the day below gets 0 to 32 in
    // the same way.
    const std::int32_t m = a.flag() ? a.integer() : a.byte() % 14;
    const std::int32_t dd = a.flag() ? a.integer() : a.byte() % 33;
    const double s = encode(y, m, dd);
    const std::string d = std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(dd);
    // Only the low 16 bits of each field count.
    const auto low = [](std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint16_t>(v)); };
    // For example year 67546 is 65536 + 2010 and must encode as 2010, while -1 counts as 65535.
    const double s16 = encode(low(y), low(m), low(dd));
    check(s == s16, "ENCODE_DATE reads more than the low 16 bits", d);
    // 0.0 is the answer for fields that form no date, but also the proper serial of 1899-12-30, so
    // only other answers are held to the round trip. Month 13 has to give 0.0, since no serial
    // decodes to it.
    if (s != 0.0) {
        check(s >= first_serial && s <= last_serial && s == std::trunc(s), "ENCODE_DATE out of range", d);
        const Fields f = fields_of(s);
        check(f.year == low(y) && f.month == low(m) && f.day == low(dd), "ENCODE_DATE does not decode back", d);
    }
    const std::int32_t h = a.integer();
    const std::int32_t mi = a.integer();
    const std::int32_t se = a.integer();
    const double t = ZB_encode_time(&h, &mi, &se);
    // Hours, minutes and seconds are unrestricted here, so only a finite, non-negative answer is
    // demanded, with no upper limit.
    check(std::isfinite(t) && t >= 0.0, "ENCODE_TIME", std::to_string(h));
}

// Letters of BEGIN_OF_PERIOD / END_OF_PERIOD and their codes.
constexpr char letters[] = {'D', 'M', 'Q', 'Y', 'W'};
// Paired with letters by index, so both arrays must keep the same order and length: 'Q' at index 2
// has code 4.
constexpr std::int32_t codes_of_letters[] = {1, 3, 4, 5, 9};

void periods(Args& a)
{
    const double s = a.real();
    // Any letter; a declared-size block holds one byte and the NUL.
    std::string letter = a.text(1);
    if (a.flag()) letter = std::string(1, letters[a.byte() % std::size(letters)]);
    Text l(letter, 1, a.flag());
    const double b = ZB_begin_of_period(&s, l.get());
    const double e = ZB_end_of_period(&s, l.get());
    // 8 stands unless the text is exactly one of the letters, so an empty text, a lower-case
    // letter and any other byte all mean the period without limits.
    std::int32_t code = 8;
    for (std::size_t i = 0; i < std::size(letters); ++i)
        if (letter.size() == 1 && letter[0] == letters[i]) code = codes_of_letters[i];
    const std::string d = show(s) + " '" + letter + "'";
    {
        const double b2 = ZB_begindate(s, code);
        const double e2 = ZB_enddate(s, code);
        check((b == b2 || (std::isnan(b) && std::isnan(b2))) && (e == e2 || (std::isnan(e) && std::isnan(e2))),
              "letter and code disagree", d);
    }
    if (code == 8) {
        check(b == -5.0 && e == 99999999.0, "everything", d);
        return;
    }
    // Code 1 hands the value back with its time of day, so 40252.75 stays 40252.75; it has to
    // leave before the whole-day check below.
    if (code == 1) {
        check((b == s && e == s) || (std::isnan(s) && std::isnan(b) && std::isnan(e)), "D is the value", d);
        return;
    }
    // Whole bounds inside the calendar or 0.0 outside it.
    check(b == std::trunc(b) && e == std::trunc(e), "bounds not whole days", d);
    // Periods of code 9 near the ends of the calendar and of years 1..24 may
    // fall outside it; everywhere else they contain the day.
    const double far_first = encode(25, 1, 8);
    const double far_last = encode(9974, 12, 24);
    if (in_calendar(s) && std::trunc(s) >= far_first && std::trunc(s) <= far_last) {
        const double day = std::trunc(s);
        check(b <= day && day <= e, "period does not contain its date", d + " " + show(b) + " " + show(e));
        const Fields fb = fields_of(b);
        const Fields fe = fields_of(e);
        // e is the last day of the period itself, so the day after it must open the next one. This
        // tests a month's end without knowing its length: for day 40252, e is 40268 (31 March) and
        // after is 1 April.
        const double after = e + 1.0;
        switch (code) {
        case 3:
            check(fb.day == 1 && ZB_day(&after) == 1, "month bounds", d);
            break;
        case 4:
            // Quarters open in months 1, 4, 7 and 10 and close in 3, 6, 9 and 12. Day 40252 gives
            // 40179 to 40268.
            check(fb.day == 1 && (fb.month - 1) % 3 == 0 && ZB_day(&after) == 1 && fe.month % 3 == 0,
                  "quarter bounds", d);
            break;
        case 5:
            check(fb.day == 1 && fb.month == 1 && fe.day == 31 && fe.month == 12 && fb.year == fe.year,
                  "year bounds", d);
            break;
        case 9:
            // Monday to Sunday, both included, hence a difference of 6: day 40252 is a Monday and
            // gives 40252 to 40258.
            check(fb.weekday == 1 && fe.weekday == 7 && e - b == 6.0, "week bounds", d);
            break;
        default:
            break;
        }
    }
}

// RANGEBEGIN and RANGEEND on whole days and any code.
void ranges(Args& a)
{
    const std::int32_t day = a.integer();
    const std::int32_t code = a.flag() ? a.integer() : static_cast<std::int32_t>(a.byte() % 12);
    const std::int32_t b = ZB_rangebegin(&day, &code);
    const std::int32_t e = ZB_rangeend(&day, &code);
    const std::string d = std::to_string(day) + " " + std::to_string(code);
    check(b == ZB_begindate(day, code) && e == ZB_enddate(day, code), "RANGEBEGIN and RANGEEND", d);
    const double far_first = encode(25, 1, 8);
    const double far_last = encode(9974, 12, 24);
    // Code 8 is excluded because its fixed start of -5 lies after earlier days such as -100; code
    // 1 has its own stricter check below.
    if (code >= 2 && code <= 9 && code != 8 && day >= far_first && day <= far_last)
        check(b <= day && day <= e, "range does not contain its day",
              d + " " + std::to_string(b) + " " + std::to_string(e));
    if (code == 1) check(b == day && e == day, "range of code 1", d);
    if (code == 8) check(b == -5 && e == 99999999, "range of code 8", d);
}

void str_to_date(Args& a)
{
    Text t(a.text(12), 12, a.flag());
    const double s = ZB_str_to_date(t.get());
    // Whatever the bytes, the answer is 0.0 or a whole day of the calendar. The message shows the
    // original text because the call works in place on the buffer.
    check(s == 0.0 || (s >= first_serial && s <= last_serial && s == std::trunc(s)), "STR_TO_DATE out of range",
          t.original());
}

// Null addresses for any argument: every entry point answers as for the
// zero value (0, 0.0, the empty text).
void null_arguments(Args& a)
{
    const unsigned m = a.null_mask();
    // Bit i stands for the argument in position i of a call, so values that are never passed
    // together share a bit. Mask 5 (binary 101) gives ENCODE_DATE a null year and day and keeps
    // its month.
    const auto is_null = [m](unsigned i) { return ((m >> i) & 1u) != 0; };
    const Nullable<std::int32_t> p{a.integer(), is_null(0)};
    const Nullable<std::int32_t> q{a.flag() ? a.integer() : a.byte() % 14, is_null(1)};
    const Nullable<std::int32_t> r{a.flag() ? a.integer() : a.byte() % 33, is_null(2)};
    const Nullable<double> s{a.real(), is_null(0)};
    std::string letter = a.text(1);
    if (a.flag()) letter = std::string(1, letters[a.byte() % std::size(letters)]);
    NullableText l(letter, 1, a.flag(), is_null(1));
    NullableText date(a.text(12), 12, a.flag(), is_null(0));
    const std::string d = show(s.value) + " " + std::to_string(p.value) + " mask " + std::to_string(m & 7u);
    const auto same_text = [&](char* r_null, char* r_zero, const char* what) {
        check(take_result(r_null, what) == take_result(r_zero, what), what, "null differs from the zero value: " + d);
    };
    check(same_bits(ZB_encode_date(p.null(), q.null(), r.null()), ZB_encode_date(p.zeroed(), q.zeroed(), r.zeroed())),
          "ENCODE_DATE with a null", d);
    check(same_bits(ZB_encode_time(p.null(), q.null(), r.null()), ZB_encode_time(p.zeroed(), q.zeroed(), r.zeroed())),
          "ENCODE_TIME with a null", d);
    check(ZB_day(s.null()) == ZB_day(s.zeroed()) && ZB_month(s.null()) == ZB_month(s.zeroed()) &&
              ZB_year(s.null()) == ZB_year(s.zeroed()) && ZB_day_of_week(s.null()) == ZB_day_of_week(s.zeroed()),
          "fields of a null date", d);
    same_text(ZB_date_to_str(s.null()), ZB_date_to_str(s.zeroed()), "DATE_TO_STR of a null");
    same_text(ZB_datetime_to_str(s.null()), ZB_datetime_to_str(s.zeroed()), "date-time text of a null");
    check(same_bits(ZB_str_to_date(date.null()), ZB_str_to_date(date.zeroed())), "STR_TO_DATE of a null", d);
    // With the letter 'D' kept and a NaN serial the answer is itself a NaN, which a plain == would
    // call different from the same answer.
    check(same_bits(ZB_begin_of_period(s.null(), l.null()), ZB_begin_of_period(s.zeroed(), l.zeroed())),
          "BEGIN_OF_PERIOD with a null", d + " '" + letter + "'");
    check(same_bits(ZB_end_of_period(s.null(), l.null()), ZB_end_of_period(s.zeroed(), l.zeroed())),
          "END_OF_PERIOD with a null", d + " '" + letter + "'");
    check(ZB_rangebegin(p.null(), q.null()) == ZB_rangebegin(p.zeroed(), q.zeroed()), "RANGEBEGIN with a null", d);
    check(ZB_rangeend(p.null(), q.null()) == ZB_rangeend(p.zeroed(), q.zeroed()), "RANGEEND with a null", d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static constexpr zbfuzz::Call calls[] = {
        fields, encoding, periods, ranges, str_to_date, null_arguments,
    };
    return zbfuzz::run_calls(data, size, calls);
}
