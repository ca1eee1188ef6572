// Fuzz target: the number entry points (ROUND/RND, ABS, SIGN, MOD, SAFEDIV,
// NUM_TO_STR, FORMAT, STR_TO_NUM, FORMATFLOAT). Besides staying inside their
// buffers, the answers must keep what holds by definition: a rounded value
// lies within half a unit of the value, a number's text reads back as the
// number, a remainder keeps a = b * q + r; and ROUND, NUM_TO_STR, FORMAT and
// FORMATFLOAT equal their plain snprintf builds (tests/reference) on every
// input, to the bit and to the byte.
#include "fuzz_support.h"
#include "reference_numbers.h"
#include "zbudf.h"

#include <cerrno>

namespace {

using zbfuzz::Args;
using zbfuzz::check;
using zbfuzz::Nullable;
using zbfuzz::NullableText;
using zbfuzz::same_bits;
using zbfuzz::show;
using zbfuzz::take_result;
using zbfuzz::Text;

// The text the snprintf build writes.
template <typename Writer>
std::string reference_text(Writer write)
{
    char out[zbfuzz::result_size];
    const std::size_t n = write(out);
    return std::string(out, n);
}

bool same(double x, double y) { return (std::isnan(x) && std::isnan(y)) || x == y; }

double pow10_of(int n)
{
    double p = 1.0;
    for (int i = 0; i < n; ++i) p *= 10.0;
    return p;
}

void round(Args& a)
{
    const double x = a.real();
    std::int32_t n = a.byte() % 3 == 0 ? a.integer() : static_cast<std::int32_t>(a.byte() % 24) - 4;
    const double r = ZB_round(&x, &n);
    const std::string d = show(x) + " " + std::to_string(n) + " -> " + show(r);
    check(same_bits(r, zbref::round(x, n)), "ROUND differs from the reference", d);
    if (!std::isfinite(x)) {
        check(same(r, x), "ROUND of a non-finite value", d);
        return;
    }
    check(std::isfinite(r), "ROUND of a finite value is not finite", d);
    // Within half a unit of the last decimal kept (whole numbers for n < 0),
    // where that unit is still far above the double's own resolution.
    const int k = n < 0 ? 0 : n;
    if (k <= 12 && std::fabs(x) * pow10_of(k) < 1e12) {
        const double scale = pow10_of(k);
        check(std::fabs(r - x) * scale <= 0.5 + 1e-3, "ROUND moved by more than half a unit", d);
        check(std::fabs(r * scale - std::nearbyint(r * scale)) <= 1e-3, "ROUND left digits", d);
        // Rounding again changes nothing.
        check(ZB_round(&r, &n) == r, "ROUND is not idempotent", d);
    }
}

void small(Args& a)
{
    const double x = a.real();
    const double ab = ZB_abs(&x);
    check(same(ab, std::fabs(x)) && !std::signbit(ab), "ABS", show(x));
    const double s = ZB_sign(&x);
    check(s == 0.0 || s == 1.0 || s == -1.0, "SIGN outside -1, 0, 1", show(x));
    if (!std::isnan(x)) check(s == (x > 0) - (x < 0), "SIGN", show(x));

    const double b = a.real();
    const double fallback = a.real();
    const double q = ZB_safediv(&x, &b, &fallback);
    if (b > -1e-50 && b < 1e-50)
        check(same(q, fallback), "SAFEDIV fallback", show(b));
    else
        check(same(q, x / b), "SAFEDIV quotient", show(x) + " " + show(b));
}

void mod(Args& a)
{
    const std::int32_t x = a.integer();
    const std::int32_t y = a.integer();
    const std::int32_t r = ZB_mod(&x, &y);
    const std::string d = std::to_string(x) + " " + std::to_string(y) + " -> " + std::to_string(r);
    if (y == 0) {
        check(r == x, "MOD by 0", d);
        return;
    }
    // a = b * q + r, |r| < |b|, and r has the sign of a.
    const std::int64_t wide_r = r;
    check((std::int64_t{x} - wide_r) % y == 0, "MOD: a - r is no multiple of b", d);
    check(std::llabs(wide_r) < std::llabs(std::int64_t{y}), "MOD: |r| >= |b|", d);
    check(r == 0 || (r < 0) == (x < 0), "MOD: sign differs from the dividend's", d);
}

// Reads a text back as the server's clients would.
double read_back(const std::string& s)
{
    errno = 0;
    return std::strtod(s.c_str(), nullptr);
}

const std::string asterisks = "**********";

void num_to_str(Args& a)
{
    const double x = a.real();
    const std::string s = take_result(ZB_num_to_str(&x), "NUM_TO_STR", 18);
    const std::string d = show(x) + " -> \"" + s + '"';
    check(s == reference_text([&](char* out) { return zbref::num_to_str(x, out); }),
          "NUM_TO_STR differs from the reference", d);
    if (s == asterisks) {
        // Only a number whose whole part does not fit is refused.
        check(!(std::fabs(x) < 1e16), "NUM_TO_STR refused a small number", d);
        return;
    }
    // Below 1e9 all six decimals fit: the text is the number to 6 decimals.
    if (std::isfinite(x) && std::fabs(x) < 1e9) {
        check(std::fabs(read_back(s) - x) <= 5e-7 + 1e-15 * std::fabs(x), "NUM_TO_STR text", d);
        // What NUM_TO_STR writes, STR_TO_NUM reads back.
        Text t(s, 18, a.flag());
        check(ZB_str_to_num(t.get()) == read_back(s), "STR_TO_NUM of NUM_TO_STR", d);
        check(s.find('.') == std::string::npos || (s.back() != '0' && s.back() != '.'),
              "NUM_TO_STR trailing zero", d);
    }
}

void format(Args& a)
{
    const double x = a.real();
    std::int32_t w = a.flag() ? a.integer() : static_cast<std::int32_t>(a.byte() % 40) - 20;
    std::int32_t n = a.flag() ? a.integer() : static_cast<std::int32_t>(a.byte() % 24) - 4;
    const std::string s = take_result(ZB_format(&x, &w, &n), "FORMAT");
    const std::string d = show(x) + " " + std::to_string(w) + " " + std::to_string(n) + " -> \"" + s + '"';
    check(s == reference_text([&](char* out) { return zbref::format(x, w, n, out); }),
          "FORMAT differs from the reference", d);
    if (s == asterisks || !std::isfinite(x)) return;
    const int decimals = n < 0 ? 6 : n;
    const std::int64_t width = std::int64_t{w} + n + (n != 0 ? 1 : 0);
    check(static_cast<std::int64_t>(s.size()) >= std::llabs(width), "FORMAT shorter than its field", d);
    if (decimals <= 12 && std::fabs(x) * pow10_of(decimals) < 1e12)
        check(std::fabs(read_back(s) - x) <= 0.5 / pow10_of(decimals) + 1e-3 / pow10_of(decimals),
              "FORMAT text is not the number", d);
}

void str_to_num(Args& a)
{
    Text t(a.text(18), 18, a.flag());
    const double r = ZB_str_to_num(t.get());
    // What strtod reads, except that a NaN or an infinity read from a word
    // ("nan", "inf...") is 0, as for a text without a number; an infinity
    // from a real overflow ("1e999") stays.
    errno = 0;
    double expected = std::strtod(t.original().c_str(), nullptr);
    const bool overflow = errno == ERANGE;
    if (std::isnan(expected) || (std::isinf(expected) && !overflow)) expected = 0.0;
    check(same(r, expected), "STR_TO_NUM", t.original());
    check(std::string_view(t.get()) == t.original(), "STR_TO_NUM changed its argument");
}

void formatfloat(Args& a)
{
    Text mask(a.text(60), 60, a.flag());
    const double x = a.real();
    const std::string s = take_result(ZB_formatfloat(mask.get(), &x), "FORMATFLOAT");
    check(std::string_view(mask.get()) == mask.original(), "FORMATFLOAT changed its mask");
    check(s == reference_text([&](char* out) { return zbref::formatfloat(mask.original().c_str(), x, out); }),
          "FORMATFLOAT differs from the reference", '"' + mask.original() + "\" " + show(x) + " -> " + s);

    // A plain mask "0.000" (k decimals, no grouping, no tail) gives the
    // value rounded to k decimals.
    const int k = a.byte() % 8;
    const std::string plain = "0." + std::string(static_cast<std::size_t>(k), '0');
    Text m2(plain, 60, a.flag());
    const std::string p = take_result(ZB_formatfloat(m2.get(), &x), "FORMATFLOAT");
    check(p == reference_text([&](char* out) { return zbref::formatfloat(plain.c_str(), x, out); }),
          "FORMATFLOAT differs from the reference", plain + " " + show(x) + " -> " + p);
    if (std::isfinite(x) && std::fabs(x) * pow10_of(k) < 1e12)
        check(std::fabs(read_back(p) - x) <= 0.5 / pow10_of(k) + 1e-3 / pow10_of(k),
              "FORMATFLOAT plain mask", plain + " " + show(x) + " -> " + p);
}

// Null addresses for any argument: every entry point answers as for the
// zero value (0, 0.0, the empty text).
void null_arguments(Args& a)
{
    const unsigned m = a.null_mask();
    const auto is_null = [m](unsigned i) { return ((m >> i) & 1u) != 0; };
    const Nullable<double> x{a.real(), is_null(0)};
    const Nullable<double> y{a.real(), is_null(1)};
    const Nullable<double> z{a.real(), is_null(2)};
    const Nullable<std::int32_t> i{a.integer(), is_null(0)};
    const Nullable<std::int32_t> n{static_cast<std::int32_t>(a.byte() % 24) - 4, is_null(1)};
    const Nullable<std::int32_t> w{static_cast<std::int32_t>(a.byte() % 40) - 20, is_null(2)};
    NullableText text(a.text(18), 18, a.flag(), is_null(0));
    NullableText mask(a.text(60), 60, a.flag(), is_null(0));
    const std::string d = show(x.value) + " " + show(y.value) + " mask " + std::to_string(m & 7u);
    const auto same_text = [&](char* r_null, char* r_zero, const char* what) {
        check(take_result(r_null, what) == take_result(r_zero, what), what, "null differs from the zero value: " + d);
    };
    check(same_bits(ZB_round(x.null(), n.null()), ZB_round(x.zeroed(), n.zeroed())), "ROUND with a null", d);
    check(same_bits(ZB_abs(x.null()), ZB_abs(x.zeroed())), "ABS of a null", d);
    check(same_bits(ZB_sign(x.null()), ZB_sign(x.zeroed())), "SIGN of a null", d);
    const Nullable<std::int32_t> divisor{a.integer(), is_null(1)};
    check(ZB_mod(i.null(), divisor.null()) == ZB_mod(i.zeroed(), divisor.zeroed()), "MOD with a null", d);
    check(same_bits(ZB_safediv(x.null(), y.null(), z.null()), ZB_safediv(x.zeroed(), y.zeroed(), z.zeroed())),
          "SAFEDIV with a null", d);
    same_text(ZB_num_to_str(x.null()), ZB_num_to_str(x.zeroed()), "NUM_TO_STR of a null");
    same_text(ZB_format(x.null(), w.null(), n.null()), ZB_format(x.zeroed(), w.zeroed(), n.zeroed()),
              "FORMAT with a null");
    check(same_bits(ZB_str_to_num(text.null()), ZB_str_to_num(text.zeroed())), "STR_TO_NUM of a null", d);
    const Nullable<double> value{x.value, is_null(1)};
    same_text(ZB_formatfloat(mask.null(), value.null()), ZB_formatfloat(mask.zeroed(), value.zeroed()),
              "FORMATFLOAT with a null");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static constexpr zbfuzz::Call calls[] = {
        round, small, mod, num_to_str, format, str_to_num, formatfloat, null_arguments,
    };
    return zbfuzz::run_calls(data, size, calls);
}
