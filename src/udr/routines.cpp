// The catalogue's functions as external routines, one per legacy entry point
// and registered under its name (EXTERNAL NAME 'zbUdr!ZB_round'), with the
// catalogue's argument and result types, text as VARCHAR(n). Each one is the
// internal routine the legacy entry point calls, or a line that hands it its
// text arguments in the encoding they travelled in (bytes, or UTF-8 for a
// declaration in UTF8: routine.h). A NULL argument gives a NULL result,
// except in the inline-if choices, whose parameters are Nullable.
#include "frame.h"
#include "routine.h"

namespace {

using std::int32_t;
using zbudr::Nullable;
using zbudr::Scratch;
using zbudr::Text;
using zbudr::TextArg;

// ---- Comparisons and choices ------------------------------------------------

int32_t compare_text(TextArg<250>& a, TextArg<250>& b, int32_t code)
{
    return zb::compare_text(a.get(), b.get(), code, a.encoding());
}

// The inline-if choices: a NULL condition chooses the second value, as a
// false one does; the chosen value's NULL is the result's.
bool first(Nullable<int32_t> cond) { return cond && zb::chooses_first(*cond); }

Nullable<int32_t> iifi(Nullable<int32_t> cond, Nullable<int32_t> x, Nullable<int32_t> y)
{
    return first(cond) ? x : y;
}

Nullable<double> iiff(Nullable<int32_t> cond, Nullable<double> x, Nullable<double> y)
{
    return first(cond) ? x : y;
}

Nullable<Text<250>> iifs(Nullable<int32_t> cond, Nullable<TextArg<250>>& x,
                         Nullable<TextArg<250>>& y)
{
    Nullable<TextArg<250>>& chosen = first(cond) ? x : y;
    if (!chosen) return std::nullopt;
    return chosen->get();
}

// ---- Text -------------------------------------------------------------------

int32_t length(TextArg<180>& s) { return zb::text_length(s.get(), s.encoding()); }

Text<180> trim(TextArg<180>& s) { return zb::trim_both(s.get()); }

Text<180> ltrim(TextArg<180>& s) { return zb::trim_left(s.get()); }

Text<180> rtrim(TextArg<180>& s) { return zb::trim_right(s.get()); }

Text<180> substr(TextArg<180>& s, int32_t start, int32_t length)
{
    return zb::substring(s.get(), start, length, s.encoding());
}

int32_t instr(TextArg<180>& s, TextArg<180>& pattern)
{
    return zb::position_of(s.get(), pattern.get(), s.encoding());
}

Text<250> s_upper(TextArg<250>& s) { return zb::upper_1251(s.get(), s.encoding()); }

int32_t external_ref(TextArg<180>& s) { return zb::external_ref(s.get()); }

// ---- Numbers ----------------------------------------------------------------

Text<18> num_to_str(double x, Scratch& out)
{
    return {out.bytes, zb::write_num_to_str(x, out.bytes)};
}

Text<18> format(double x, int32_t width, int32_t decimals, Scratch& out)
{
    return {out.bytes, zb::write_format(x, width, decimals, out.bytes)};
}

double str_to_num(TextArg<18>& s) { return zb::number_of_text(s.get()); }

Text<60> formatfloat(TextArg<60>& mask, double x, Scratch& out)
{
    return {out.bytes, zb::write_formatfloat(mask.get(), x, out.bytes, mask.encoding())};
}

// ---- Dates and periods ------------------------------------------------------

Text<12> date_to_str(double serial, Scratch& out)
{
    return {out.bytes, zb::write_date(serial, out.bytes)};
}

double str_to_date(TextArg<12>& s) { return zb::parse_date(s.get()); }

double begin_of_period(double serial, TextArg<1>& letter)
{
    return zb::first_day(serial, zb::period_code_of_letter(letter.get()));
}

double end_of_period(double serial, TextArg<1>& letter)
{
    return zb::last_day(serial, zb::period_code_of_letter(letter.get()));
}

// ---- The routines, by the legacy entry points' names ------------------------

using zbudr::Entry;

// One for each of the catalogue's entry points, each function of the
// entry's signature (the compiler checks both).
[[maybe_unused]] const auto routines = zbudr::register_routines<
    Entry<"ZB_bitand", zb::bit_and>,
    Entry<"ZB_bitor", zb::bit_or>,
    Entry<"ZB_bitxor", zb::bit_xor>,
    Entry<"ZB_bitnot", zb::bit_not>,
    Entry<"ZB_chkbit", zb::check_bit>,

    Entry<"ZB_cmpint", zb::compare_int>,
    Entry<"ZB_cmpfloat", zb::compare_float>,
    Entry<"ZB_cmpstr", compare_text>,
    Entry<"ZB_iifi", iifi>,
    Entry<"ZB_iiff", iiff>,
    Entry<"ZB_iifs", iifs>,

    Entry<"ZB_length", length>,
    Entry<"ZB_trim", trim>,
    Entry<"ZB_ltrim", ltrim>,
    Entry<"ZB_rtrim", rtrim>,
    Entry<"ZB_substr", substr>,
    Entry<"ZB_instr", instr>,
    Entry<"ZB_s_upper", s_upper>,
    Entry<"ZB_externalref", external_ref>,

    Entry<"ZB_round", zb::round_by_text>,
    Entry<"ZB_abs", zb::absolute>,
    Entry<"ZB_sign", zb::sign_of>,
    Entry<"ZB_mod", zb::remainder_of>,
    Entry<"ZB_safediv", zb::safe_divide>,
    Entry<"ZB_num_to_str", num_to_str>,
    Entry<"ZB_format", format>,
    Entry<"ZB_str_to_num", str_to_num>,
    Entry<"ZB_formatfloat", formatfloat>,

    Entry<"ZB_encode_date", zb::encode_date_of>,
    Entry<"ZB_encode_time", zb::encode_time_of>,
    Entry<"ZB_now", zb::now_local>,
    Entry<"ZB_gettickcount", zb::tick_count>,
    Entry<"ZB_day", zb::day_of>,
    Entry<"ZB_month", zb::month_of>,
    Entry<"ZB_year", zb::year_of>,
    Entry<"ZB_day_of_week", zb::weekday_from_monday>,
    Entry<"ZB_date_to_str", date_to_str>,
    Entry<"ZB_str_to_date", str_to_date>,
    Entry<"ZB_begin_of_period", begin_of_period>,
    Entry<"ZB_end_of_period", end_of_period>,
    Entry<"ZB_rangebegin", zb::range_begin>,
    Entry<"ZB_rangeend", zb::range_end>>();

}  // namespace

// The engine's entry point into the module, and the lists of routines it
// reads there. Defined in this file only.
FB_UDR_IMPLEMENT_ENTRY_POINT
