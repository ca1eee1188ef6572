// The number entry points that make no text: ABS, SIGN, MOD, SAFEDIV and
// STR_TO_NUM, over mixes of amounts, magnitudes and zeros (see bench_mix.h).
#include "bench_mix.h"
#include "zbudf.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using zbbench::Cycle;
using zbbench::double_mix;
using zbbench::int_mix;

void BM_ABS(benchmark::State& state)
{
    Cycle<double> x(double_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_abs(&x.next()));
}
BENCHMARK(BM_ABS);

void BM_SIGN(benchmark::State& state)
{
    Cycle<double> x(double_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_sign(&x.next()));
}
BENCHMARK(BM_SIGN);

// Divisors of both signs, small and large, with 0 and -1 among them.
void BM_MOD(benchmark::State& state)
{
    std::vector<std::int32_t> divisors;
    for (std::int32_t v : int_mix())
        divisors.push_back(divisors.size() % 16 == 0 ? 0 : divisors.size() % 16 == 1 ? -1 : v / 1000 + 7);
    Cycle<std::int32_t> a(int_mix()), b(divisors);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_mod(&a.next(), &b.next()));
}
BENCHMARK(BM_MOD);

// Denominators that are zeros (the fallback) one time in eight.
void BM_SAFEDIV(benchmark::State& state)
{
    std::vector<double> denominators;
    for (std::size_t i = 0; i < zbbench::mix_size; ++i)
        denominators.push_back(i % 8 == 0 ? 0.0 : double_mix()[(i * 7 + 1) % zbbench::mix_size]);
    const double fallback = -1.0;
    Cycle<double> a(double_mix()), b(denominators);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_safediv(&a.next(), &b.next(), &fallback));
}
BENCHMARK(BM_SAFEDIV);

// Number texts as a CSTRING(18) column holds them: the mix's values with up
// to six decimals, padded, with exponents, and some that are no number.
void BM_STR_TO_NUM(benchmark::State& state)
{
    std::vector<std::string> texts;
    const char* const odd[] = {"", "abc", "  -3e2xyz", "12,5", "0x1A", "nan", "1e999", "-.5"};
    for (double x : double_mix()) {
        char text[64];
        const std::size_t k = texts.size();
        if (k % 8 == 7)
            std::snprintf(text, sizeof text, "%s", odd[k / 8 % 8]);
        else
            std::snprintf(text, sizeof text, k % 2 ? "%.6g" : "  %.2f", x);
        std::string s(text);
        if (s.size() > 18)
            s.resize(18);
        texts.push_back(s);
    }
    Cycle<std::string> text(texts);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_str_to_num(text.next().c_str()));
}
BENCHMARK(BM_STR_TO_NUM);

}  // namespace
