// Text functions and CMPSTR on texts at their declared sizes.
#include "zbudf.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

void BM_SUpper250(benchmark::State& state)
{
    // Upper-casing is idempotent, so every pass does the same work.
    std::string text;
    for (int i = 0; i < 250; ++i) text += static_cast<char>(i % 2 ? 0xE0 + i % 32 : 'a' + i % 26);
    for (auto _ : state) benchmark::DoNotOptimize(ZB_s_upper(text.data()));
}
BENCHMARK(BM_SUpper250);

void BM_Substr180(benchmark::State& state)
{
    std::string text(180, 'x');
    const int32_t start = 20, length = 100;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZB_substr(text.data(), &start, &length));
        text[119] = 'x';  // undo the NUL the call wrote
    }
}
BENCHMARK(BM_Substr180);

void BM_Trim180(benchmark::State& state)
{
    std::string text = std::string(60, ' ') + std::string(60, 'x') + std::string(60, ' ');
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZB_trim(text.data()));
        text[120] = ' ';  // undo the NUL the call wrote
    }
}
BENCHMARK(BM_Trim180);

void BM_CmpStrEqualWithTrailingBlanks250(benchmark::State& state)
{
    const std::string a = std::string(200, 'a') + std::string(50, ' '), b(200, 'a');
    const int32_t op = 2;
    for (auto _ : state) benchmark::DoNotOptimize(ZB_cmpstr(a.c_str(), b.c_str(), &op));
}
BENCHMARK(BM_CmpStrEqualWithTrailingBlanks250);

}  // namespace
