// Fuzz target: the text entry points (LEN, TRIM, LTRIM, RTRIM, SUBSTR, INSTR,
// S_UPPER, EXTERNAL_REF) and the text comparison and choice (CMPSTR, IIFS).
// Each input is a short run of calls; every argument sits in its own exact
// heap block and every result that points into an argument must lie in it.
#include "fuzz_support.h"
#include "zbudf.h"

#include <algorithm>

namespace {

using zbfuzz::Args;
using zbfuzz::check;
using zbfuzz::Nullable;
using zbfuzz::NullableText;
using zbfuzz::Text;

bool is_blank(char c) { return c == ' '; }

std::string quoted(std::string_view s) { return '"' + std::string(s) + '"'; }

void len(Args& a)
{
    Text t(a.text(180), 180, a.flag());
    const std::int32_t n = ZB_length(t.get());
    const std::string& s = t.original();
    // The byte length, except that a text of exactly one blank counts 0.
    const auto expected = static_cast<std::int32_t>(s == " " ? 0 : s.size());
    check(n == expected, "LEN", quoted(s));
    check(std::string_view(t.get()) == s, "LEN changed its argument");
}

void trims(Args& a)
{
    const int which = a.byte() % 3;
    Text t(a.text(180), 180, a.flag());
    const std::string s = t.original();
    const char* name = which == 0 ? "TRIM" : which == 1 ? "LTRIM" : "RTRIM";
    char* r = which == 0 ? ZB_trim(t.get()) : which == 1 ? ZB_ltrim(t.get()) : ZB_rtrim(t.get());
    const std::string_view v = t.inside(r, name);

    const std::size_t lead = std::min(s.find_first_not_of(' '), s.size());
    const std::size_t last = s.find_last_not_of(' ');
    const std::size_t end = last == std::string::npos ? 0 : last + 1;
    const bool cut_left = which != 2;
    const bool cut_right = which != 1;
    const std::size_t from = cut_left ? lead : 0;
    const std::size_t to = cut_right ? std::max(end, from) : s.size();
    // What is left is the argument without the blanks of the chosen ends,
    // and it starts where those blanks end.
    check(v == std::string_view(s).substr(from, to - from), name, quoted(s) + " -> " + quoted(v));
    check(r == t.get() + from, name, "result does not start after the leading blanks");
    if (cut_left) check(v.empty() || !is_blank(v.front()), name, "leading blank left");
    if (cut_right) check(v.empty() || !is_blank(v.back()), name, "trailing blank left");
}

void substr(Args& a)
{
    Text t(a.text(180), 180, a.flag());
    std::int32_t start = a.integer();
    std::int32_t length = a.integer();
    const std::string s = t.original();
    const std::string_view v = t.inside(ZB_substr(t.get(), &start, &length), "SUBSTR");
    // Bytes start .. start + length - 1 counted from 1, of those the text has.
    const std::int64_t n = static_cast<std::int64_t>(s.size());
    const std::int64_t first = std::max<std::int64_t>(start, 1);
    const std::int64_t stop = std::min<std::int64_t>(std::int64_t{start} + length, n + 1);
    const std::string expected =
        stop > first ? s.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(stop - first)) : "";
    check(v == expected, "SUBSTR",
          quoted(s) + " " + std::to_string(start) + " " + std::to_string(length) + " -> " + quoted(v));
}

void instr(Args& a)
{
    Text t(a.text(180), 180, a.flag());
    // Patterns are short more often than not, so that they are found.
    Text p(a.text(a.flag() ? 4 : 180), 180, a.flag());
    const std::int32_t at = ZB_instr(t.get(), p.get());
    const std::size_t found = t.original().find(p.original());
    const std::int32_t expected = found == std::string::npos ? 0 : static_cast<std::int32_t>(found + 1);
    check(at == expected, "INSTR", quoted(t.original()) + " " + quoted(p.original()));
}

unsigned char upper_of(unsigned char c)
{
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0) return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0xB8: return 0xA8;
    case 0xBA: return 0xAA;
    case 0xBF: return 0xAF;
    case 0xB3: return 0xB2;
    case 0xB4: return 0xA5;
    default: return c;
    }
}

void s_upper(Args& a)
{
    Text t(a.text(250), 250, a.flag());
    const std::string s = t.original();
    char* r = ZB_s_upper(t.get());
    check(r == t.get(), "S_UPPER", "result is not its argument");
    const std::string_view v = t.inside(r, "S_UPPER");
    check(v.size() == s.size(), "S_UPPER", "length changed");
    for (std::size_t i = 0; i < s.size(); ++i)
        check(static_cast<unsigned char>(v[i]) == upper_of(static_cast<unsigned char>(s[i])), "S_UPPER",
              quoted(s) + " at " + std::to_string(i));
    // Upper case of upper case is the same text.
    const std::string once(v);
    check(std::string_view(ZB_s_upper(t.get())) == once, "S_UPPER", "not idempotent");
}

void external_ref(Args& a)
{
    Text t(a.text(180), 180, a.flag());
    const std::int32_t r = ZB_externalref(t.get());
    check(r == (t.original().rfind("00", 0) == 0 ? 0 : 1), "EXTERNAL_REF", quoted(t.original()));
}

// The relations of CMPSTR under all codes must be those of one order.
void cmpstr(Args& a)
{
    Text x(a.text(250), 250, a.flag());
    std::string ys = a.text(250);
    if (a.flag()) ys = x.original().substr(0, std::min<std::size_t>(ys.size(), x.original().size())) +
                       std::string(a.byte() % 4, ' ');
    Text y(ys, 250, a.flag());
    std::int32_t r[9];
    for (std::int32_t code = 0; code < 9; ++code) r[code] = ZB_cmpstr(x.get(), y.get(), &code);
    std::int32_t odd = a.integer();
    const std::int32_t other = ZB_cmpstr(x.get(), y.get(), &odd);
    const std::string d = quoted(x.original()) + " " + quoted(y.original());
    check(r[1] + r[2] + r[4] == 1, "CMPSTR: not exactly one of <, =, >", d);
    check(r[3] == (r[1] | r[2]) && r[6] == (r[4] | r[2]) && r[5] == 1 - r[2], "CMPSTR: codes disagree", d);
    check(r[7] == 1 && r[0] == 0 && r[8] == 0, "CMPSTR: codes 0, 7, 8", d);
    check(other == (odd >= 0 && odd < 9 ? r[odd] : 0), "CMPSTR: code outside 0..8", d);
    // Swapped arguments swap < and >.
    std::int32_t less = 1;
    check(ZB_cmpstr(y.get(), x.get(), &less) == r[4], "CMPSTR: not antisymmetric", d);
    // Equal texts but for trailing blanks compare equal.
    if (x.original() == y.original()) check(r[2] == 1, "CMPSTR: a text differs from itself", d);
    check(std::string_view(x.get()) == x.original() && std::string_view(y.get()) == y.original(),
          "CMPSTR changed an argument", d);
}

void iifs(Args& a)
{
    std::int32_t cond = a.integer();
    Text x(a.text(250), 250, a.flag());
    Text y(a.text(250), 250, a.flag());
    char* r = ZB_iifs(&cond, x.get(), y.get());
    check(r == (cond != 0 ? x.get() : y.get()), "IIFS", std::to_string(cond));
}

// Null addresses for any text or integer argument: every entry point answers
// as for the zero value (0, the empty text), except that the functions whose
// result lies in their text argument (TRIM, LTRIM, RTRIM, SUBSTR, S_UPPER)
// return a null address for a null text, and IIFS returns the chosen
// argument's address, null where it is null.
void null_arguments(Args& a)
{
    const int which = a.byte() % 10;
    const unsigned m = a.null_mask();
    const auto is_null = [m](unsigned i) { return ((m >> i) & 1u) != 0; };
    NullableText t(a.text(250), which >= 8 ? 250 : 180, a.flag(), is_null(0));
    NullableText u(a.text(a.flag() ? 4 : 180), which >= 8 ? 250 : 180, a.flag(), is_null(1));
    const Nullable<std::int32_t> i{a.integer(), is_null(1)};
    const Nullable<std::int32_t> j{a.integer(), is_null(2)};
    const std::string d = quoted(t.of_zero_call().original()) + " mask " + std::to_string(m & 7u);
    const auto in_place = [&](const char* name, char* r_null, char* r_zero) {
        if (t.is_null()) {
            check(r_null == nullptr, name, "null text, result not null: " + d);
            return;
        }
        const std::string_view v = t.of_null_call().inside(r_null, name);
        check(v == t.of_zero_call().inside(r_zero, name), name, "differs from the zero value's: " + d);
    };
    switch (which) {
    case 0:
        check(ZB_length(t.null()) == ZB_length(t.zeroed()), "LEN of a null text", d);
        break;
    case 1: in_place("TRIM", ZB_trim(t.null()), ZB_trim(t.zeroed())); break;
    case 2: in_place("LTRIM", ZB_ltrim(t.null()), ZB_ltrim(t.zeroed())); break;
    case 3: in_place("RTRIM", ZB_rtrim(t.null()), ZB_rtrim(t.zeroed())); break;
    case 4:
        in_place("SUBSTR", ZB_substr(t.null(), i.null(), j.null()), ZB_substr(t.zeroed(), i.zeroed(), j.zeroed()));
        break;
    case 5:
        check(ZB_instr(t.null(), u.null()) == ZB_instr(t.zeroed(), u.zeroed()), "INSTR with a null text", d);
        break;
    case 6: in_place("S_UPPER", ZB_s_upper(t.null()), ZB_s_upper(t.zeroed())); break;
    case 7:
        check(ZB_externalref(t.null()) == ZB_externalref(t.zeroed()), "EXTERNAL_REF of a null text", d);
        break;
    case 8: {
        const std::int32_t code_value = a.flag() ? a.integer() : static_cast<std::int32_t>(a.byte() % 9);
        const Nullable<std::int32_t> code{code_value, is_null(2)};
        check(ZB_cmpstr(t.null(), u.null(), code.null()) == ZB_cmpstr(t.zeroed(), u.zeroed(), code.zeroed()),
              "CMPSTR with a null argument", d);
        break;
    }
    default: {
        // IIFS(cond, x, y): here t is x, u is y and the condition is i.
        const Nullable<std::int32_t> cond{i.value, is_null(2)};
        const bool first = !cond.is_null && cond.value != 0;
        char* r = ZB_iifs(cond.null(), t.null(), u.null());
        check(r == (first ? t.null() : u.null()), "IIFS with a null argument", d);
        check((r == nullptr) == (first ? t.is_null() : u.is_null()), "IIFS: null exactly when the choice is", d);
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static constexpr zbfuzz::Call calls[] = {
        len, trims, substr, instr, s_upper, external_ref, cmpstr, iifs, null_arguments,
    };
    return zbfuzz::run_calls(data, size, calls);
}
