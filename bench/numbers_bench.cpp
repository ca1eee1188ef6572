// Speed of the number functions, each call as the server makes it (FREE_IT
// results allocated and freed). FORMAT with a width of 2,000,000,000 should
// cost no more than with a width of 5.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

namespace {

void BM_RoundByText(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    double x = 1234.56789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zb::round_by_text(x, n));
        x += 0.001;
    }
}
BENCHMARK(BM_RoundByText)->Arg(0)->Arg(2)->Arg(9)->Arg(15)->Arg(38);

void BM_RoundByTextHuge(benchmark::State& state)
{
    const double x = 1e120;  // the longest integer text that is still read back
    for (auto _ : state)
        benchmark::DoNotOptimize(zb::round_by_text(x, 6));
}
BENCHMARK(BM_RoundByTextHuge);

void BM_NumToStr(benchmark::State& state)
{
    double x = -12345678901.015625;
    for (auto _ : state) {
        char* text = ZB_num_to_str(&x);
        benchmark::DoNotOptimize(text);
        std::free(text);
        x += 0.25;
    }
}
BENCHMARK(BM_NumToStr);

void BM_Format(benchmark::State& state)
{
    const double x = 123456.789;
    const auto width = static_cast<std::int32_t>(state.range(0));
    const std::int32_t decimals = 2;
    for (auto _ : state) {
        char* text = ZB_format(&x, &width, &decimals);
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
}
BENCHMARK(BM_Format)->Arg(5)->Arg(250)->Arg(2000000000)->Arg(-2000000000);

void BM_FormatFloat(benchmark::State& state)
{
    static const char* const masks[] = {"0.00", "#,##0.00~,.", "0." "0000000000" "0000000000"};
    const char* mask = masks[state.range(0)];
    double x = -1234567.891;
    for (auto _ : state) {
        char* text = ZB_formatfloat(mask, &x);
        benchmark::DoNotOptimize(text);
        std::free(text);
        x += 1.0;
    }
}
BENCHMARK(BM_FormatFloat)->DenseRange(0, 2);

}  // namespace
