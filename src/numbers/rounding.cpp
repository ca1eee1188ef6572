// Rounding through the decimal text of a value, and four small numeric
// functions. round_by_text(x, n) scales x by 10^n, nudges the product by
// 1e-9 away from zero, writes the nearest integer (an exact half goes away
// from zero) as text, reads the digits back and divides by the scale again.
// The result follows the digits a person sees: 1.005 is held as
// 1.00499999999999989..., its product 100.49999999999999 is nudged over the
// half, and ROUND(1.005, 2) is 1.01.
#include "zbudf_internal.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr double nudge = 1e-9;

// From 2^53 on every double is a whole number: no digit is left to round.
constexpr double all_whole = 9007199254740992.0;  // 2^53

// 10^k for 0 <= k <= 308, each the double nearest to the power (the
// compiler reads the literals exactly; pow(10, k) misses by one unit at
// k = 23 and k = 210).
#define ZB_P10_ROW(d) 1e##d##0, 1e##d##1, 1e##d##2, 1e##d##3, 1e##d##4, 1e##d##5, 1e##d##6, \
                      1e##d##7, 1e##d##8, 1e##d##9
constexpr double powers_of_ten[] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
    ZB_P10_ROW(1), ZB_P10_ROW(2), ZB_P10_ROW(3), ZB_P10_ROW(4), ZB_P10_ROW(5),
    ZB_P10_ROW(6), ZB_P10_ROW(7), ZB_P10_ROW(8), ZB_P10_ROW(9), ZB_P10_ROW(10),
    ZB_P10_ROW(11), ZB_P10_ROW(12), ZB_P10_ROW(13), ZB_P10_ROW(14), ZB_P10_ROW(15),
    ZB_P10_ROW(16), ZB_P10_ROW(17), ZB_P10_ROW(18), ZB_P10_ROW(19), ZB_P10_ROW(20),
    ZB_P10_ROW(21), ZB_P10_ROW(22), ZB_P10_ROW(23), ZB_P10_ROW(24), ZB_P10_ROW(25),
    ZB_P10_ROW(26), ZB_P10_ROW(27), ZB_P10_ROW(28), ZB_P10_ROW(29),
    1e300, 1e301, 1e302, 1e303, 1e304, 1e305, 1e306, 1e307, 1e308};
#undef ZB_P10_ROW
static_assert(sizeof powers_of_ten / sizeof powers_of_ten[0] == 309);

// The nudged scaled value, whole and below 2^53 + 1 in magnitude, written as
// integer text and read back digit by digit as written, left to right.
double integer_by_text(double nudged)
{
    char text[32];
    // std::round takes an exact half away from zero, where "%.0f" would take
    // the even neighbour; "%.0f" then writes a whole number's digits exactly.
    std::snprintf(text, sizeof text, "%.0f", std::round(nudged));

    const char* c = text;
    double sign = 1.0;
    if (*c == '-') {
        sign = -1.0;
        ++c;
    }
    double v = 0.0;
    for (; *c != '\0'; ++c)
        v = v * 10.0 + static_cast<double>(static_cast<unsigned char>(*c)) - 48.0;
    return v * sign;
}

double nudge_away(double x, double scaled) { return x >= 0 ? scaled + nudge : scaled - nudge; }

}  // namespace

namespace zb {

double round_by_text(double x, std::int32_t n)
{
    if (!std::isfinite(x))
        return x;

    // Nonzero |x| is at least 2^-1074, so from n = 340 on |x| * 10^n > 2^53.
    constexpr std::int32_t always_whole = 340;
    if (n >= always_whole)
        return x == 0 ? 0.0 : x;

    // The scale 10^n, split as 10^low * 10^high with low <= 300 so that
    // neither part overflows; negative n rounds to whole numbers.
    constexpr std::int32_t low_max = 300;
    const std::int32_t k = n < 1 ? 0 : n;
    const std::int32_t high = k > low_max ? k - low_max : 0;  // [0, 39]
    const double low_scale = powers_of_ten[k - high];
    const double high_scale = powers_of_ten[high];
    const double scaled = x * low_scale * high_scale;

    // |x| * 10^n >= 2^53, or the product overflows: no digit is left to round.
    if (!(std::fabs(scaled) < all_whole))
        return x;

    // Up to 2^53 - 64 the text's read-back gives q itself, -0 included: each
    // of its partial sums v * 10 + digit + 48 is whole and below 2^53.
    // Closer to 2^53 the sums round, and the text path keeps what they give.
    constexpr double exact_read_back = all_whole - 64;
    const double q = std::round(nudge_away(x, scaled));  // a half away from zero
    if (std::fabs(q) <= exact_read_back)
        return q / high_scale / low_scale;
    return integer_by_text(q) / high_scale / low_scale;
}

double absolute(double x) { return std::fabs(x); }

double sign_of(double x)
{
    if (x == 0)
        return 0.0;
    return x > 0 ? 1.0 : -1.0;
}

std::int32_t remainder_of(std::int32_t a, std::int32_t b)
{
    // Neither has a 32-bit quotient; both answers keep a = b * q + r.
    if (b == 0)
        return a;
    if (b == -1)
        return 0;
    return a % b;
}

double safe_divide(double numerator, double denominator, double fallback)
{
    if (-1e-50 < denominator && denominator < 1e-50)
        return fallback;
    return numerator / denominator;
}

}  // namespace zb
