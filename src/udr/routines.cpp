// The catalogue's functions as external routines, one per legacy entry point
// and registered under its name (EXTERNAL NAME 'zbUdr!ZB_round'), with the
// catalogue's argument and result types, text as VARCHAR(n). Each one reads
// its message and calls the same internal routine as the legacy entry point.
// A NULL argument gives a NULL result, except in the inline-if choices.
#include <optional>

#include "routine.h"

namespace {

using zbudr::copy_to_scratch;
using zbudr::Nulls;
using zbudr::Text;
using zbudr::text_at;
using zbudr::TextArg;

// any_null(in) tells whether any argument of the message is NULL, read from
// the null flags of the routine's own message struct: the engine converts
// the caller's values into that message, whose layout is fixed here, while
// the declared parameters' layout depends on their character set and
// length.
#define ZBUDR_NULL_FLAG(r, data, i, field) \
    || in->BOOST_PP_CAT(BOOST_PP_TUPLE_ELEM(2, 1, field), Null) != 0
#define ZBUDR_ANY_NULL(in_fields) \
    static bool any_null(const In* in) \
    { \
        return false BOOST_PP_SEQ_FOR_EACH_I(ZBUDR_NULL_FLAG, _, \
                                             BOOST_PP_CAT(FB__MESSAGE_X in_fields, 0)); \
    }

// A routine named `entry`, of the NULL rule `rule`, whose input fields are
// `in_fields` and whose result is of `out_type`; the body that follows is its
// run function.
#define ZBUDR_ROUTINE(Struct, entry, rule, in_fields, out_type) \
    struct Struct { \
        static constexpr const char* name = entry; \
        static constexpr Nulls nulls = Nulls::rule; \
        FB_UDR_MESSAGE(InMessage, in_fields); \
        FB_UDR_MESSAGE(OutMessage, (out_type, result)); \
        using In = InMessage::Type; \
        ZBUDR_ANY_NULL(in_fields) \
        static auto run

// The same for a routine without arguments.
#define ZBUDR_ROUTINE0(Struct, entry, out_type) \
    struct Struct { \
        static constexpr const char* name = entry; \
        static constexpr Nulls nulls = Nulls::any_gives_null; \
        using InMessage = zbudr::NoInput; \
        FB_UDR_MESSAGE(OutMessage, (out_type, result)); \
        using In = InMessage::Type; \
        static bool any_null(const In*) { return false; } \
        static auto run

#define ZBUDR_END(Struct) \
    } \
    ; \
    ZBUDR_REGISTER(Struct)

// The end of a routine with a text result, whose length the catalogue
// declares as `length` (the result meets the declared length, whatever it is).
#define ZBUDR_TEXT_END(Struct, length) \
    static constexpr unsigned result_length = length; \
    ZBUDR_END(Struct)

#define TEXT_RESULT FB_INTL_VARCHAR(255, zbudr::bytes_charset)

// ---- Bits -------------------------------------------------------------------

ZBUDR_ROUTINE(BitAnd, "ZB_bitand", any_gives_null, (FB_INTEGER, a)(FB_INTEGER, b), FB_INTEGER)
(In* in) { return zb::bit_and(in->a, in->b); }
ZBUDR_END(BitAnd);

ZBUDR_ROUTINE(BitOr, "ZB_bitor", any_gives_null, (FB_INTEGER, a)(FB_INTEGER, b), FB_INTEGER)
(In* in) { return zb::bit_or(in->a, in->b); }
ZBUDR_END(BitOr);

ZBUDR_ROUTINE(BitXor, "ZB_bitxor", any_gives_null, (FB_INTEGER, a)(FB_INTEGER, b), FB_INTEGER)
(In* in) { return zb::bit_xor(in->a, in->b); }
ZBUDR_END(BitXor);

ZBUDR_ROUTINE(BitNot, "ZB_bitnot", any_gives_null, (FB_INTEGER, a), FB_INTEGER)
(In* in) { return zb::bit_not(in->a); }
ZBUDR_END(BitNot);

ZBUDR_ROUTINE(ChkBit, "ZB_chkbit", any_gives_null, (FB_INTEGER, a)(FB_INTEGER, n), FB_INTEGER)
(In* in) { return zb::check_bit(in->a, in->n); }
ZBUDR_END(ChkBit);

// ---- Comparisons and choices ------------------------------------------------

ZBUDR_ROUTINE(CmpInt, "ZB_cmpint", any_gives_null,
              (FB_INTEGER, a)(FB_INTEGER, b)(FB_INTEGER, code), FB_INTEGER)
(In* in) { return zb::compare_int(in->a, in->b, in->code); }
ZBUDR_END(CmpInt);

ZBUDR_ROUTINE(CmpFloat, "ZB_cmpfloat", any_gives_null,
              (FB_DOUBLE, a)(FB_DOUBLE, b)(FB_INTEGER, code), FB_INTEGER)
(In* in) { return zb::compare_float(in->a, in->b, in->code); }
ZBUDR_END(CmpFloat);

ZBUDR_ROUTINE(CmpStr, "ZB_cmpstr", any_gives_null,
              (FB_INTL_VARCHAR(250, zbudr::bytes_charset), a)(FB_INTL_VARCHAR(250, zbudr::bytes_charset), b)(FB_INTEGER, code), FB_INTEGER)
(In* in)
{
    TextArg<250> a(in->a), b(in->b);
    return zb::compare_text(a.get(), b.get(), in->code);
}
ZBUDR_END(CmpStr);

// The inline-if choices: a NULL condition chooses the second value, as a
// false one does; the chosen value's NULL is the result's.
ZBUDR_ROUTINE(IifI, "ZB_iifi", routine_decides,
              (FB_INTEGER, cond)(FB_INTEGER, x)(FB_INTEGER, y), FB_INTEGER)
(In* in)->std::optional<ISC_LONG>
{
    const bool first = !in->condNull && zb::chooses_first(in->cond);
    if (first ? in->xNull : in->yNull) return std::nullopt;
    return first ? in->x : in->y;
}
ZBUDR_END(IifI);

ZBUDR_ROUTINE(IifF, "ZB_iiff", routine_decides,
              (FB_INTEGER, cond)(FB_DOUBLE, x)(FB_DOUBLE, y), FB_DOUBLE)
(In* in)->std::optional<double>
{
    const bool first = !in->condNull && zb::chooses_first(in->cond);
    if (first ? in->xNull : in->yNull) return std::nullopt;
    return first ? in->x : in->y;
}
ZBUDR_END(IifF);

ZBUDR_ROUTINE(IifS, "ZB_iifs", routine_decides,
              (FB_INTEGER, cond)(FB_INTL_VARCHAR(250, zbudr::bytes_charset), x)(FB_INTL_VARCHAR(250, zbudr::bytes_charset), y), TEXT_RESULT)
(In* in, char* scratch)->std::optional<Text>
{
    const bool first = !in->condNull && zb::chooses_first(in->cond);
    if (first ? in->xNull : in->yNull) return std::nullopt;
    return text_at(copy_to_scratch(first ? in->x : in->y, scratch));
}
ZBUDR_TEXT_END(IifS, 250);

// ---- Text -------------------------------------------------------------------

ZBUDR_ROUTINE(Length, "ZB_length", any_gives_null, (FB_INTL_VARCHAR(180, zbudr::bytes_charset), s), FB_INTEGER)
(In* in) { return zb::text_length(TextArg<180>(in->s).get()); }
ZBUDR_END(Length);

ZBUDR_ROUTINE(Trim, "ZB_trim", any_gives_null, (FB_INTL_VARCHAR(180, zbudr::bytes_charset), s), TEXT_RESULT)
(In* in, char* scratch) { return text_at(zb::trim_both(copy_to_scratch(in->s, scratch))); }
ZBUDR_TEXT_END(Trim, 180);

ZBUDR_ROUTINE(LTrim, "ZB_ltrim", any_gives_null, (FB_INTL_VARCHAR(180, zbudr::bytes_charset), s), TEXT_RESULT)
(In* in, char* scratch) { return text_at(zb::trim_left(copy_to_scratch(in->s, scratch))); }
ZBUDR_TEXT_END(LTrim, 180);

ZBUDR_ROUTINE(RTrim, "ZB_rtrim", any_gives_null, (FB_INTL_VARCHAR(180, zbudr::bytes_charset), s), TEXT_RESULT)
(In* in, char* scratch) { return text_at(zb::trim_right(copy_to_scratch(in->s, scratch))); }
ZBUDR_TEXT_END(RTrim, 180);

ZBUDR_ROUTINE(Substr, "ZB_substr", any_gives_null,
              (FB_INTL_VARCHAR(180, zbudr::bytes_charset), s)(FB_INTEGER, start)(FB_INTEGER, length), TEXT_RESULT)
(In* in, char* scratch)
{
    return text_at(zb::substring(copy_to_scratch(in->s, scratch), in->start, in->length));
}
ZBUDR_TEXT_END(Substr, 180);

ZBUDR_ROUTINE(Instr, "ZB_instr", any_gives_null,
              (FB_INTL_VARCHAR(180, zbudr::bytes_charset), s)(FB_INTL_VARCHAR(180, zbudr::bytes_charset), pattern), FB_INTEGER)
(In* in)
{
    TextArg<180> s(in->s), pattern(in->pattern);
    return zb::position_of(s.get(), pattern.get());
}
ZBUDR_END(Instr);

ZBUDR_ROUTINE(SUpper, "ZB_s_upper", any_gives_null, (FB_INTL_VARCHAR(250, zbudr::bytes_charset), s), TEXT_RESULT)
(In* in, char* scratch) { return text_at(zb::upper_1251(copy_to_scratch(in->s, scratch))); }
ZBUDR_TEXT_END(SUpper, 250);

ZBUDR_ROUTINE(ExternalRef, "ZB_externalref", any_gives_null, (FB_INTL_VARCHAR(180, zbudr::bytes_charset), s), FB_INTEGER)
(In* in) { return zb::external_ref(TextArg<180>(in->s).get()); }
ZBUDR_END(ExternalRef);

// ---- Numbers ----------------------------------------------------------------

ZBUDR_ROUTINE(Round, "ZB_round", any_gives_null, (FB_DOUBLE, x)(FB_INTEGER, n), FB_DOUBLE)
(In* in) { return zb::round_by_text(in->x, in->n); }
ZBUDR_END(Round);

ZBUDR_ROUTINE(Abs, "ZB_abs", any_gives_null, (FB_DOUBLE, x), FB_DOUBLE)
(In* in) { return zb::absolute(in->x); }
ZBUDR_END(Abs);

ZBUDR_ROUTINE(Sign, "ZB_sign", any_gives_null, (FB_DOUBLE, x), FB_DOUBLE)
(In* in) { return zb::sign_of(in->x); }
ZBUDR_END(Sign);

ZBUDR_ROUTINE(Mod, "ZB_mod", any_gives_null, (FB_INTEGER, a)(FB_INTEGER, b), FB_INTEGER)
(In* in) { return zb::remainder_of(in->a, in->b); }
ZBUDR_END(Mod);

ZBUDR_ROUTINE(SafeDiv, "ZB_safediv", any_gives_null,
              (FB_DOUBLE, a)(FB_DOUBLE, b)(FB_DOUBLE, fallback), FB_DOUBLE)
(In* in) { return zb::safe_divide(in->a, in->b, in->fallback); }
ZBUDR_END(SafeDiv);

ZBUDR_ROUTINE(NumToStr, "ZB_num_to_str", any_gives_null, (FB_DOUBLE, x), TEXT_RESULT)
(In* in, char* scratch) { return Text{scratch, zb::write_num_to_str(in->x, scratch)}; }
ZBUDR_TEXT_END(NumToStr, 18);

ZBUDR_ROUTINE(Format, "ZB_format", any_gives_null,
              (FB_DOUBLE, x)(FB_INTEGER, width)(FB_INTEGER, decimals), TEXT_RESULT)
(In* in, char* scratch)
{
    return Text{scratch, zb::write_format(in->x, in->width, in->decimals, scratch)};
}
ZBUDR_TEXT_END(Format, 18);

ZBUDR_ROUTINE(StrToNum, "ZB_str_to_num", any_gives_null, (FB_INTL_VARCHAR(18, zbudr::bytes_charset), s), FB_DOUBLE)
(In* in) { return zb::number_of_text(TextArg<18>(in->s).get()); }
ZBUDR_END(StrToNum);

ZBUDR_ROUTINE(FormatFloat, "ZB_formatfloat", any_gives_null,
              (FB_INTL_VARCHAR(60, zbudr::bytes_charset), mask)(FB_DOUBLE, x), TEXT_RESULT)
(In* in, char* scratch)
{
    TextArg<60> mask(in->mask);
    return Text{scratch, zb::write_formatfloat(mask.get(), in->x, scratch)};
}
ZBUDR_TEXT_END(FormatFloat, 60);

// ---- Dates and periods ------------------------------------------------------

ZBUDR_ROUTINE(EncodeDate, "ZB_encode_date", any_gives_null,
              (FB_INTEGER, year)(FB_INTEGER, month)(FB_INTEGER, day), FB_DOUBLE)
(In* in) { return zb::encode_date_of(in->year, in->month, in->day); }
ZBUDR_END(EncodeDate);

ZBUDR_ROUTINE(EncodeTime, "ZB_encode_time", any_gives_null,
              (FB_INTEGER, hour)(FB_INTEGER, minute)(FB_INTEGER, second), FB_DOUBLE)
(In* in) { return zb::encode_time_of(in->hour, in->minute, in->second); }
ZBUDR_END(EncodeTime);

ZBUDR_ROUTINE0(Now, "ZB_now", FB_DOUBLE)
(In*) { return zb::now_local(); }
ZBUDR_END(Now);

ZBUDR_ROUTINE0(TickCount, "ZB_gettickcount", FB_INTEGER)
(In*) { return zb::tick_count(); }
ZBUDR_END(TickCount);

ZBUDR_ROUTINE(Day, "ZB_day", any_gives_null, (FB_DOUBLE, serial), FB_INTEGER)
(In* in) { return zb::day_of(in->serial); }
ZBUDR_END(Day);

ZBUDR_ROUTINE(Month, "ZB_month", any_gives_null, (FB_DOUBLE, serial), FB_INTEGER)
(In* in) { return zb::month_of(in->serial); }
ZBUDR_END(Month);

ZBUDR_ROUTINE(Year, "ZB_year", any_gives_null, (FB_DOUBLE, serial), FB_INTEGER)
(In* in) { return zb::year_of(in->serial); }
ZBUDR_END(Year);

ZBUDR_ROUTINE(DayOfWeek, "ZB_day_of_week", any_gives_null, (FB_DOUBLE, serial), FB_INTEGER)
(In* in) { return zb::weekday_from_monday(in->serial); }
ZBUDR_END(DayOfWeek);

ZBUDR_ROUTINE(DateToStr, "ZB_date_to_str", any_gives_null, (FB_DOUBLE, serial), TEXT_RESULT)
(In* in, char* scratch) { return Text{scratch, zb::write_date(in->serial, scratch)}; }
ZBUDR_TEXT_END(DateToStr, 12);

ZBUDR_ROUTINE(StrToDate, "ZB_str_to_date", any_gives_null, (FB_INTL_VARCHAR(12, zbudr::bytes_charset), s), FB_DOUBLE)
(In* in) { return zb::parse_date(TextArg<12>(in->s).get()); }
ZBUDR_END(StrToDate);

ZBUDR_ROUTINE(BeginOfPeriod, "ZB_begin_of_period", any_gives_null,
              (FB_DOUBLE, serial)(FB_INTL_VARCHAR(1, zbudr::bytes_charset), letter), FB_DOUBLE)
(In* in) { return zb::first_day(in->serial, zb::period_code_of_letter(TextArg<1>(in->letter).get())); }
ZBUDR_END(BeginOfPeriod);

ZBUDR_ROUTINE(EndOfPeriod, "ZB_end_of_period", any_gives_null,
              (FB_DOUBLE, serial)(FB_INTL_VARCHAR(1, zbudr::bytes_charset), letter), FB_DOUBLE)
(In* in) { return zb::last_day(in->serial, zb::period_code_of_letter(TextArg<1>(in->letter).get())); }
ZBUDR_END(EndOfPeriod);

ZBUDR_ROUTINE(RangeBegin, "ZB_rangebegin", any_gives_null, (FB_INTEGER, day)(FB_INTEGER, code),
              FB_INTEGER)
(In* in) { return zb::range_begin(in->day, in->code); }
ZBUDR_END(RangeBegin);

ZBUDR_ROUTINE(RangeEnd, "ZB_rangeend", any_gives_null, (FB_INTEGER, day)(FB_INTEGER, code),
              FB_INTEGER)
(In* in) { return zb::range_end(in->day, in->code); }
ZBUDR_END(RangeEnd);

}  // namespace

// The engine's entry point into the module, and the lists of routines it
// reads there. Defined in this file only.
FB_UDR_IMPLEMENT_ENTRY_POINT
