// Inputs for the benchmarks: fixed tables of mixed values, walked in a
// cycle so that every figure is an average over the whole mix. The tables
// are built once from a fixed seed, so every run measures the same inputs.
#ifndef ZBUDF_BENCH_MIX_H
#define ZBUDF_BENCH_MIX_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zbbench {

// Table sizes are powers of two: the next index is (i + 1) & (size - 1).
inline constexpr std::size_t mix_size = 4096;

// A walk over a mix: each call gives the next element.
template <class T>
class Cycle {
public:
    explicit Cycle(const std::vector<T>& values) : values_(values)
    {
        if (values.empty() || (values.size() & (values.size() - 1)) != 0)
            std::abort();  // the walk by mask needs a power-of-two size
    }
    const T& next()
    {
        const T& v = values_[i_];
        i_ = (i_ + 1) & (values_.size() - 1);
        return v;
    }

private:
    const std::vector<T>& values_;
    std::size_t i_ = 0;
};

// Serial dates as a table of rows holds them: mostly 1900 to 2100 with a
// time of day in whole seconds (as NOW gives them), some whole days across
// the calendar's ten thousand years, and a few that are no date (before
// 0001-01-01, NaN) or lie past the 16-bit year.
inline const std::vector<double>& serial_mix()
{
    static const std::vector<double> mix = [] {
        std::vector<double> v;
        std::mt19937_64 g(20100316);
        std::uniform_int_distribution<int> kind(0, 99);
        std::uniform_int_distribution<int> modern(0, 73048);        // 1900-01-01 .. 2099-12-31
        std::uniform_int_distribution<int> any_day(-693593, 2958465);
        std::uniform_int_distribution<int> second(0, 86399);
        for (std::size_t i = 0; i < mix_size; ++i) {
            const int k = kind(g);
            if (k < 80)
                v.push_back(modern(g) + 2.0 + second(g) / 86400.0);
            else if (k < 97)
                v.push_back(static_cast<double>(any_day(g)));
            else if (k == 97)
                v.push_back(-700000.0 - second(g));
            else if (k == 98)
                v.push_back(23242573.0 + second(g) + 0.5);
            else
                v.push_back(std::numeric_limits<double>::quiet_NaN());
        }
        return v;
    }();
    return mix;
}

// Texts of up to 180 bytes as a CHAR or VARCHAR column gives them: names
// and codes of 0 to 40 bytes, some padded with blanks on either side, some
// with Cyrillic letters of Windows-1251, a few long ones.
inline const std::vector<std::string>& text_mix()
{
    static const std::vector<std::string> mix = [] {
        std::vector<std::string> v;
        std::mt19937_64 g(20100317);
        std::uniform_int_distribution<int> kind(0, 99);
        std::uniform_int_distribution<int> short_length(0, 40);
        std::uniform_int_distribution<int> long_length(41, 180);
        std::uniform_int_distribution<int> latin(0, 25);
        std::uniform_int_distribution<int> cyrillic(0xC0, 0xFF);
        std::uniform_int_distribution<int> pad(0, 20);
        for (std::size_t i = 0; i < mix_size; ++i) {
            const int k = kind(g);
            const int n = k < 90 ? short_length(g) : long_length(g);
            std::string s;
            for (int j = 0; j < n; ++j) {
                if (j % 7 == 6)
                    s += ' ';
                else if (k % 3 == 0)
                    s += static_cast<char>(cyrillic(g));
                else
                    s += static_cast<char>((j == 0 ? 'A' : 'a') + latin(g));
            }
            if (k % 4 == 1)
                s = std::string(static_cast<std::size_t>(pad(g)), ' ') + s;
            if (k % 4 == 2)
                s += std::string(static_cast<std::size_t>(pad(g)), ' ');
            if (s.size() > 180)
                s.resize(180);
            v.push_back(s);
        }
        return v;
    }();
    return mix;
}

// 32-bit integers: small counts and codes, and the full range.
inline const std::vector<std::int32_t>& int_mix()
{
    static const std::vector<std::int32_t> mix = [] {
        std::vector<std::int32_t> v;
        std::mt19937_64 g(20100318);
        std::uniform_int_distribution<int> kind(0, 1);
        std::uniform_int_distribution<std::int32_t> small(-1000, 1000);
        std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
        for (std::size_t i = 0; i < mix_size; ++i)
            v.push_back(kind(g) == 0 ? small(g) : any(g));
        return v;
    }();
    return mix;
}

// Doubles: amounts with up to six decimals, some large and tiny magnitudes,
// zeros of both signs.
inline const std::vector<double>& double_mix()
{
    static const std::vector<double> mix = [] {
        std::vector<double> v;
        std::mt19937_64 g(20100319);
        std::uniform_int_distribution<int> kind(0, 9);
        std::uniform_int_distribution<std::int64_t> cents(-100000000, 100000000);
        std::uniform_int_distribution<int> decimals(0, 6);
        std::uniform_real_distribution<double> exponent(-30, 30);
        const double powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
        for (std::size_t i = 0; i < mix_size; ++i) {
            const int k = kind(g);
            if (k < 7)
                v.push_back(static_cast<double>(cents(g)) / powers[decimals(g)]);
            else if (k < 9)
                v.push_back(std::pow(10.0, exponent(g)) * (k == 7 ? 1 : -1));
            else
                v.push_back(i % 2 ? 0.0 : -0.0);
        }
        return v;
    }();
    return mix;
}

}  // namespace zbbench

#endif  // ZBUDF_BENCH_MIX_H
