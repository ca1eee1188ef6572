// The number functions by snprintf, step by step as they are described:
// no shortcut, no table, no bound beyond the 256-byte result.
#include "reference_numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zbref {

namespace {

constexpr std::size_t result_size = 256;
constexpr std::size_t longest = result_size - 1;

std::size_t asterisks(char* out)
{
    std::memcpy(out, "**********", 11);
    return 10;
}

// The double nearest to 10^k: by repeated multiplication while that is
// exact (to 10^22), beyond as the C library reads "1e<k>".
double power_of_ten(int k)
{
    if (k <= 22) {
        double p = 1.0;
        for (int i = 0; i < k; ++i)
            p *= 10.0;
        return p;
    }
    char text[16];
    std::snprintf(text, sizeof text, "1e%d", k);
    return std::strtod(text, nullptr);
}

// The value as the conversion is given it: every NaN as the positive quiet
// NaN, whose text is "nan" in every C library, whatever the NaN's sign bit.
double printed(double x) { return std::isnan(x) ? std::numeric_limits<double>::quiet_NaN() : x; }

std::size_t copy_out(const char* text, std::size_t length, char* out)
{
    if (length > longest)
        return asterisks(out);
    std::memcpy(out, text, length);
    out[length] = '\0';
    return length;
}

}  // namespace

double round(double x, std::int32_t n)
{
    if (!std::isfinite(x))
        return x;
    // A nonzero double is at least 2^-1074: from 340 decimals on its scaled
    // value is beyond 2^53 (and 10^340 no double).
    if (n >= 340)
        return x == 0 ? 0.0 : x;
    const int k = n < 1 ? 0 : n;
    // 10^k as 10^(k - high) * 10^high, neither part beyond 10^300.
    const int high = k > 300 ? k - 300 : 0;
    const double low_scale = power_of_ten(k - high);
    const double high_scale = power_of_ten(high);
    const double scaled = x * low_scale * high_scale;
    if (!(std::fabs(scaled) < 9007199254740992.0))
        return x;
    const double nudged = x >= 0 ? scaled + 1e-9 : scaled - 1e-9;

    char text[64];
    std::snprintf(text, sizeof text, "%.0f", std::round(nudged));
    const char* c = text;
    while (*c == ' ')
        ++c;
    double sign = 1.0;
    if (*c == '-') {
        sign = -1.0;
        ++c;
    }
    double v = 0.0;
    for (; *c != '\0'; ++c) {
        v = v * 10.0 + static_cast<double>(*c);
        v = v - 48.0;
    }
    return v * sign / high_scale / low_scale;
}

std::size_t num_to_str(double x, char* out)
{
    char text[512];  // "%f" of the largest double: 316 characters
    const int written = std::snprintf(text, sizeof text, "%f", printed(x));
    std::size_t length = static_cast<std::size_t>(written);
    const char* point = std::strchr(text, '.');
    if (point != nullptr) {
        const auto at = static_cast<std::size_t>(point - text);
        std::size_t end = length;
        while (end > at + 1 && text[end - 1] == '0')
            --end;
        length = end == at + 1 ? at : end;
        if (at < 18 && length > 18)
            length = 18;
    }
    if (length > 18)
        return asterisks(out);
    return copy_out(text, length, out);
}

std::size_t format(double x, std::int32_t w, std::int32_t d, char* out)
{
    const long long width = static_cast<long long>(w) + d + (d != 0 ? 1 : 0);
    // A field or a precision past 255 characters makes a text past them.
    if (width > 255 || width < -255 || d > 255)
        return asterisks(out);
    char text[1024];
    const int written = std::snprintf(text, sizeof text, "%0*.*f", static_cast<int>(width),
                                      static_cast<int>(d), printed(x));
    return copy_out(text, static_cast<std::size_t>(written), out);
}

std::size_t formatfloat(const char* mask, double x, char* out)
{
    long long integer_zeros = 0;
    long long decimals = 0;
    long long mandatory = 0;
    bool grouping = false;
    char decimal_separator = '.';
    char group_separator = ' ';
    const char* zero_text = "";
    std::size_t zero_length = 0;

    int state = 0;
    for (const char* p = mask; *p != '\0'; ++p) {
        const char c = *p;
        if (state == 0) {
            if (c == '.')
                state = 1;
            else if (c == ',')
                grouping = true, state = 1;
            else if (c == '0')
                ++integer_zeros;
            else if (c == '~')
                state = 2;
        } else if (state == 1) {
            if (c == '~')
                state = 2;
            else if (c == ',')
                grouping = true;
            else if (c == '0')
                ++decimals, ++mandatory;
            else if (c == '#')
                ++decimals;
        } else if (state == 2) {
            if (c != '_')
                decimal_separator = c;
            state = 3;
        } else if (state == 3) {
            if (c != '_')
                group_separator = c;
            state = 4;
        } else if (state == 4) {
            if (c == '\'') {
                zero_text = p + 1;
                state = 5;
            } else {
                if (c != '_')
                    zero_text = p, zero_length = 1;
                state = 6;
            }
        } else if (state == 5) {
            if (c == '\'')
                state = 6;
            else
                ++zero_length;
        }
    }

    const auto n = static_cast<std::int32_t>(
        decimals < std::numeric_limits<std::int32_t>::max() ? decimals
                                                            : std::numeric_limits<std::int32_t>::max());
    const double r = round(x, n);
    if (std::fabs(r) < 1e-7 && zero_length > 0)
        return copy_out(zero_text, zero_length, out);

    if (integer_zeros == 0)
        integer_zeros = 1;
    const long long width = decimals + integer_zeros + (decimals != 0 ? 1 : 0);
    if (width > 255)
        return asterisks(out);
    char text[1024];
    std::size_t length = static_cast<std::size_t>(std::snprintf(
        text, sizeof text, "%0*.*f", static_cast<int>(width), static_cast<int>(decimals), printed(r)));

    // Optional zeros after the last mandatory decimal, then a bare point.
    long long shown = decimals;
    if (decimals != mandatory) {
        long long i = static_cast<long long>(length) - 1;
        const long long last_kept = i - (decimals - mandatory);
        while (i > last_kept && i >= 0 && text[i] == '0') {
            --shown;
            --i;
        }
        if (i >= 0 && text[i] == '.')
            --i;
        length = static_cast<std::size_t>(i + 1);
        text[length] = '\0';
    }

    if (group_separator == 'x')
        grouping = false;
    char* point = std::strchr(text, '.');
    if (point != nullptr && (grouping || (decimal_separator != '.' && shown > 0)))
        *point = decimal_separator;
    if (grouping) {
        // A separator before every third character leftward from the point
        // (or the end); never at index 0, nor right after a minus sign.
        std::size_t pos = point != nullptr ? static_cast<std::size_t>(point - text) : length;
        const std::size_t lowest = text[0] == '-' ? 2 : 1;
        int counter = 0;
        for (; pos >= lowest; --pos) {
            if (counter == 3) {
                std::memmove(text + pos + 1, text + pos, length - pos + 1);
                text[pos] = group_separator;
                ++length;
                counter = 1;
            } else {
                ++counter;
            }
        }
    }
    return copy_out(text, length, out);
}

}  // namespace zbref
