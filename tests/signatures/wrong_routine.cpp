// A routine registered against its entry point's signature, one case per
// build: with RIGHT defined the routine is of its signature's types and the
// source builds; without, it differs in the one way the case names and
// must not build (wrong_routines.sh).
#include "frame.h"
#include "routine.h"

namespace {

using std::int32_t;
using zbudr::Entry;
using zbudr::Nullable;
using zbudr::routine;
using zbudr::Scratch;
using zbudr::Text;
using zbudr::TextArg;

#if defined(CASE_text_length)
#ifdef RIGHT
Text<180> trim(TextArg<180>& s) { return s.get(); }
#else
// Only the argument's length changes, 120 against 180; the result stays Text<180>, so nothing else
// can account for the refusal.
Text<180> trim(TextArg<120>& s) { return s.get(); }
#endif
// Name and function are both template arguments, so a mismatch can stop the build without running
// anything. Nothing reads r, hence the attribute against an unused-variable warning.
[[maybe_unused]] const auto r = routine<"ZB_trim", trim>();

#elif defined(CASE_nullable_text_length)
#ifdef RIGHT
Nullable<Text<250>> iifs(Nullable<int32_t>, Nullable<TextArg<250>>& x, Nullable<TextArg<250>>&)
#else
Nullable<Text<250>> iifs(Nullable<int32_t>, Nullable<TextArg<250>>& x, Nullable<TextArg<180>>&)
#endif
{
    // Null in the second argument gives a null result. The other two are unnamed because only
    // their types matter here.
    if (!x) return std::nullopt;
    return x->get();
}
[[maybe_unused]] const auto r = routine<"ZB_iifs", iifs>();

#elif defined(CASE_argument_kind)
#ifdef RIGHT
double absolute(double x) { return x < 0 ? -x : x; }
#else
// The body is valid for an integer too, its result converting to double, which leaves the
// registration to reject the parameter type.
double absolute(int32_t x) { return x < 0 ? -x : x; }
#endif
[[maybe_unused]] const auto r = routine<"ZB_abs", absolute>();

#elif defined(CASE_text_for_number)
#ifdef RIGHT
double number(TextArg<18>&) { return 0; }
#else
double number(double) { return 0; }
#endif
[[maybe_unused]] const auto r = routine<"ZB_str_to_num", number>();

#elif defined(CASE_result_kind)
#ifdef RIGHT
int32_t length(TextArg<180>& s) { return static_cast<int32_t>(std::strlen(s.get())); }
#else
// The cast keeps the body well-formed, so the result type is the sole difference.
double length(TextArg<180>& s) { return static_cast<double>(std::strlen(s.get())); }
#endif
[[maybe_unused]] const auto r = routine<"ZB_length", length>();

#elif defined(CASE_result_length)
#ifdef RIGHT
Text<180> ltrim(TextArg<180>& s) { return s.get(); }
#else
Text<120> ltrim(TextArg<180>& s) { return s.get(); }
#endif
[[maybe_unused]] const auto r = routine<"ZB_ltrim", ltrim>();

#elif defined(CASE_missing_scratch)
#ifdef RIGHT
Text<12> date(double, Scratch& out) { return {out.bytes, 0}; }
#else
Text<12> date(double) { return ""; }
#endif
[[maybe_unused]] const auto r = routine<"ZB_date_to_str", date>();

#elif defined(CASE_scratch_not_free_it)
#ifdef RIGHT
Text<180> rtrim(TextArg<180>& s) { return s.get(); }
#else
// The added Scratch is unnamed and unused: its presence in the parameter list is the whole
// difference.
Text<180> rtrim(TextArg<180>& s, Scratch&) { return s.get(); }
#endif
[[maybe_unused]] const auto r = routine<"ZB_rtrim", rtrim>();

#elif defined(CASE_argument_count)
#ifdef RIGHT
// A zero divisor yields 0, since % by zero is undefined. The sign follows the dividend: -7 and 3
// give -1.
int32_t remainder(int32_t a, int32_t b) { return b == 0 ? 0 : a % b; }
#else
int32_t remainder(int32_t a) { return a; }
#endif
[[maybe_unused]] const auto r = routine<"ZB_mod", remainder>();

#elif defined(CASE_unknown_entry_point)
// Shared by both builds, so that only the registered name varies.
double absolute(double x) { return x < 0 ? -x : x; }
#ifdef RIGHT
[[maybe_unused]] const auto r = routine<"ZB_abs", absolute>();
#else
[[maybe_unused]] const auto r = routine<"ZB_absolute", absolute>();
#endif

#elif defined(CASE_other_export)
int32_t number(int32_t) { return 5; }
#ifdef RIGHT
[[maybe_unused]] const auto r = routine<"ZB_bitnot", number>();
#else
[[maybe_unused]] const auto r = routine<"getparam", number>();
#endif

#else
#error "no case defined"
#endif

}  // namespace
