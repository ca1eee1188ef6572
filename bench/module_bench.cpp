// The module's own entry points: the catalogue, and the placeholders that do
// no work. ZB_rand is the floor of every figure: the cost of a call and of
// the benchmark loop around it, with nothing to compute.
#include "bench_mix.h"
#include "zbudf.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using zbbench::Cycle;

void BM_ZB_rand_floor(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_rand());
}
BENCHMARK(BM_ZB_rand_floor);

void BM_ZB_log(benchmark::State& state)
{
    const int a = 1, b = 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_log(&a, &b));
}
BENCHMARK(BM_ZB_log);

void BM_ZB_dump(benchmark::State& state)
{
    int a = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_dump(&a));
}
BENCHMARK(BM_ZB_dump);

void BM_ZB_timer(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_timer());
}
BENCHMARK(BM_ZB_timer);

// Every entry of the catalogue in turn, and some numbers past its end.
void BM_getudf(benchmark::State& state)
{
    std::vector<std::uint32_t> indexes;
    for (std::uint32_t i = 0; i < zbbench::mix_size; ++i)
        indexes.push_back(i % 50);
    Cycle<std::uint32_t> index(indexes);
    for (auto _ : state)
        benchmark::DoNotOptimize(getudf(&index.next()));
}
BENCHMARK(BM_getudf);

void BM_getparam(benchmark::State& state)
{
    std::vector<std::int32_t> numbers;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(zbbench::mix_size); ++i)
        numbers.push_back(i % 4);
    Cycle<std::int32_t> number(numbers);
    for (auto _ : state)
        benchmark::DoNotOptimize(getparam(&number.next()));
}
BENCHMARK(BM_getparam);

}  // namespace
