// Rounding through the decimal text of a value, and four small numeric
// functions. round_by_text(x, n) scales x by 10^n, nudges the product by
// 1e-9 away from zero, writes the nearest integer (an exact half goes away
// from zero) as text, reads the digits back and divides by the scale again.
// The result follows the digits a person sees: 1.005 is held as
// 1.00499999999999989..., its product 100.49999999999999 is nudged over the
// half, and ROUND(1.005, 2) is 1.01.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr double nudge = 1e-9;

// From 2^53 on every double is a whole number: no digit is left to round.
constexpr double all_whole = 9007199254740992.0;  // 2^53

// 10^k; exact for 0 <= k <= 22, correctly rounded by pow above that.
// Requires 0 <= k <= 308.
double power_of_ten(std::int32_t k)
{
    constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::int32_t last_exact = 22;
    return k <= last_exact ? exact[k] : std::pow(10.0, k);
}

// The nudged scaled value as integer text, read back digit by digit.
// False when the text would not fit the 127 characters of the scratch text;
// `nudged` must be finite.
bool integer_by_text(double nudged, double& result)
{
    char text[128];
    // std::round settles an exact half away from zero on the exact value,
    // where "%.0f" alone would take the even neighbour; "%.0f" then only
    // writes a whole number, whose digits it gives exactly.
    const int length = std::snprintf(text, sizeof text, "%.0f", std::round(nudged));
    if (length < 0 || length >= static_cast<int>(sizeof text))
        return false;

    const char* c = text;
    while (*c == ' ')
        ++c;
    double sign = 1.0;
    if (*c == '-') {
        sign = -1.0;
        ++c;
    }
    // Left to right, as written: beyond 2^53 the order fixes the last bits.
    double v = 0.0;
    for (; *c != '\0'; ++c)
        v = v * 10.0 + static_cast<double>(static_cast<unsigned char>(*c)) - 48.0;
    result = v * sign;
    return true;
}

double nudge_away(double x, double scaled) { return x >= 0 ? scaled + nudge : scaled - nudge; }

}  // namespace

namespace zb {

double round_by_text(double x, std::int32_t n)
{
    if (!std::isfinite(x))
        return x;

    constexpr std::int32_t int_scale_decimals = 9;  // 10^9 is the last power in int32
    if (n <= int_scale_decimals) {
        const double scale = power_of_ten(n < 1 ? 0 : n);
        const double nudged = nudge_away(x, x * scale);
        double v = 0.0;
        // A product that overflows or whose integer text would not fit is at
        // least 10^126 and x at least 10^117: already whole.
        if (!std::isfinite(nudged) || !integer_by_text(nudged, v))
            return x;
        return v / scale;
    }

    // More decimals than an int32 scale holds: the true power of ten, split
    // as 10^low * 10^high with low <= 300 so that neither part overflows.
    // Nonzero |x| is at least 2^-1074, so from n = 340 on |x| * 10^n > 2^53.
    if (x == 0)
        return 0.0;
    constexpr std::int32_t always_whole = 340;
    if (n >= always_whole)
        return x;
    constexpr std::int32_t low_max = 300;
    const std::int32_t high = n > low_max ? n - low_max : 0;  // [0, 39]
    const double low_scale = power_of_ten(n - high);
    const double high_scale = power_of_ten(high);
    const double scaled = x * low_scale * high_scale;
    if (!(std::fabs(scaled) < all_whole))
        return x;
    double v = 0.0;
    integer_by_text(nudge_away(x, scaled), v);  // below 2^53 + 1: always fits
    return v / high_scale / low_scale;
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

extern "C" {

using zb::value_or_zero;

double ZB_round(const double* value, const int32_t* decimals)
{
    return zb::round_by_text(value_or_zero(value), value_or_zero(decimals));
}

double ZB_abs(const double* value) { return zb::absolute(value_or_zero(value)); }

double ZB_sign(const double* value) { return zb::sign_of(value_or_zero(value)); }

int32_t ZB_mod(const int32_t* dividend, const int32_t* divisor)
{
    return zb::remainder_of(value_or_zero(dividend), value_or_zero(divisor));
}

double ZB_safediv(const double* numerator, const double* denominator, const double* fallback)
{
    return zb::safe_divide(value_or_zero(numerator), value_or_zero(denominator),
                           value_or_zero(fallback));
}

}  // extern "C"
