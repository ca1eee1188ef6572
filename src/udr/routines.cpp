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

using zbudr::routine;

[[maybe_unused]] const zbudr::Registration routines[] = {
    routine<zb::bit_and>("ZB_bitand"),
    routine<zb::bit_or>("ZB_bitor"),
    routine<zb::bit_xor>("ZB_bitxor"),
    routine<zb::bit_not>("ZB_bitnot"),
    routine<zb::check_bit>("ZB_chkbit"),

    routine<zb::compare_int>("ZB_cmpint"),
    routine<zb::compare_float>("ZB_cmpfloat"),
    routine<compare_text>("ZB_cmpstr"),
    routine<iifi>("ZB_iifi"),
    routine<iiff>("ZB_iiff"),
    routine<iifs>("ZB_iifs"),

    routine<length>("ZB_length"),
    routine<trim>("ZB_trim"),
    routine<ltrim>("ZB_ltrim"),
    routine<rtrim>("ZB_rtrim"),
    routine<substr>("ZB_substr"),
    routine<instr>("ZB_instr"),
    routine<s_upper>("ZB_s_upper"),
    routine<external_ref>("ZB_externalref"),

    routine<zb::round_by_text>("ZB_round"),
    routine<zb::absolute>("ZB_abs"),
    routine<zb::sign_of>("ZB_sign"),
    routine<zb::remainder_of>("ZB_mod"),
    routine<zb::safe_divide>("ZB_safediv"),
    routine<num_to_str>("ZB_num_to_str"),
    routine<format>("ZB_format"),
    routine<str_to_num>("ZB_str_to_num"),
    routine<formatfloat>("ZB_formatfloat"),

    routine<zb::encode_date_of>("ZB_encode_date"),
    routine<zb::encode_time_of>("ZB_encode_time"),
    routine<zb::now_local>("ZB_now"),
    routine<zb::tick_count>("ZB_gettickcount"),
    routine<zb::day_of>("ZB_day"),
    routine<zb::month_of>("ZB_month"),
    routine<zb::year_of>("ZB_year"),
    routine<zb::weekday_from_monday>("ZB_day_of_week"),
    routine<date_to_str>("ZB_date_to_str"),
    routine<str_to_date>("ZB_str_to_date"),
    routine<begin_of_period>("ZB_begin_of_period"),
    routine<end_of_period>("ZB_end_of_period"),
    routine<zb::range_begin>("ZB_rangebegin"),
    routine<zb::range_end>("ZB_rangeend"),
};

}  // namespace

// The engine's entry point into the module, and the lists of routines it
// reads there. Defined in this file only.
FB_UDR_IMPLEMENT_ENTRY_POINT
