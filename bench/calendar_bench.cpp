// The calendar's hot paths as a query meets them: one call per row over a
// run of consecutive days.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr double first_serial = -693593.0;  // 0001-01-01
constexpr std::int32_t calendar_days = 3652059;

// The i-th day of the calendar, with a time of day.
double serial_at(std::int64_t i) { return first_serial + static_cast<double>(i % calendar_days) + 0.75; }

void BM_DecodeDate(benchmark::State& state)
{
    std::int64_t i = 0;
    for (auto _ : state) {
        zb::field y = 0, m = 0, d = 0;
        zb::decode_date(serial_at(i++ * 97), y, m, d);
        benchmark::DoNotOptimize(y + m + d);
    }
}
BENCHMARK(BM_DecodeDate);

void BM_EncodeDate(benchmark::State& state)
{
    std::uint32_t i = 0;
    for (auto _ : state) {
        const auto y = static_cast<zb::field>(1 + i % 9999);
        const auto m = static_cast<zb::field>(1 + i % 12);
        const auto d = static_cast<zb::field>(1 + i % 28);
        benchmark::DoNotOptimize(zb::encode_date(y, m, d));
        ++i;
    }
}
BENCHMARK(BM_EncodeDate);

void BM_BeginDate(benchmark::State& state)
{
    const auto code = static_cast<std::int32_t>(state.range(0));
    std::int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_begindate(serial_at(i++ * 97), code));
}
BENCHMARK(BM_BeginDate)->Arg(3)->Arg(9);

// One result buffer per call, freed as the server frees it.
void BM_DateToStr(benchmark::State& state)
{
    std::int64_t i = 0;
    for (auto _ : state) {
        const double serial = serial_at(i++ * 97);
        char* text = ZB_date_to_str(&serial);
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
}
BENCHMARK(BM_DateToStr);

}  // namespace
