// Speed of the number functions, each call as the server makes it (FREE_IT
// results allocated and freed), and beside each the same mix of inputs
// through the plain snprintf reference of tests/reference, which allocates
// and frees its result the same way: every figure is a ratio in one run.
//
// The mixes: values with 0 to 6 decimals over magnitudes 1 to 1e9, both
// signs; ROUND at -1 to 6 decimals; FORMAT at 0 to 10 integer digits and
// 0 to 6 decimals, a few left-aligned; FORMATFLOAT under the masks of the
// mask table in docs/functions.md.
//
// FORMAT with a width of 2,000,000,000 costs no more than with a width of 5:
// BM_FormatWidth shows it.
#include "zbudf.h"
#include "zbudf_internal.h"

#include "reference_numbers.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr std::size_t mix_size = 4096;  // a power of two

struct Input {
    double x;
    std::int32_t a;  // decimals, or FORMAT's integer digits
    std::int32_t b;  // FORMAT's decimals
    const char* mask;
};

const char* const table_masks[] = {"0.00",    "0,00",    "0,",      "0.##~,_", "0,00~,x", "0,00~,.",
                                   "0,00~,_", "0.#~,_",  "0.0#",    "0,.##",   "0.0~__'none'",
                                   "0~__z",   "000",     "",        "0.000",   "0.#",     "0.##",
                                   "~__'-'",  "#,##0.00"};

const std::vector<Input>& mix()
{
    static const std::vector<Input> inputs = [] {
        std::mt19937_64 rng(42);
        std::vector<Input> v;
        for (std::size_t i = 0; i < mix_size; ++i) {
            const int digits = std::uniform_int_distribution<int>(1, 10)(rng);
            const int decimals = std::uniform_int_distribution<int>(0, 6)(rng);
            const auto k = std::uniform_int_distribution<std::uint64_t>(
                0, static_cast<std::uint64_t>(std::pow(10.0, digits)))(rng);
            double x = static_cast<double>(k) / std::pow(10.0, decimals);
            if ((rng() & 1) != 0)
                x = -x;
            Input in{};
            in.x = x;
            in.a = std::uniform_int_distribution<std::int32_t>(-1, 6)(rng);
            in.b = std::uniform_int_distribution<std::int32_t>(0, 6)(rng);
            in.mask = table_masks[i % (sizeof table_masks / sizeof table_masks[0])];
            v.push_back(in);
        }
        return v;
    }();
    return inputs;
}

std::int32_t format_digits(const Input& in)
{
    // 0 to 10 integer digits, every eighth input left-aligned.
    const std::int32_t w = (in.a + 1) * 10 / 7;
    return (std::bit_cast<std::uint64_t>(in.x) & 7) == 0 ? -w - 8 : w;
}

// ---- ROUND and RND ----------------------------------------------------------

void BM_Round(benchmark::State& state)
{
    const auto& in = mix();
    std::size_t i = 0;
    for (auto _ : state) {
        const Input& c = in[i++ & (mix_size - 1)];
        benchmark::DoNotOptimize(ZB_round(&c.x, &c.a));
    }
}
BENCHMARK(BM_Round);

void BM_RoundReference(benchmark::State& state)
{
    const auto& in = mix();
    std::size_t i = 0;
    for (auto _ : state) {
        const Input& c = in[i++ & (mix_size - 1)];
        benchmark::DoNotOptimize(zbref::round(c.x, c.a));
    }
}
BENCHMARK(BM_RoundReference);

// ---- NUM_TO_STR -------------------------------------------------------------

void BM_NumToStr(benchmark::State& state)
{
    const auto& in = mix();
    std::size_t i = 0;
    for (auto _ : state) {
        const Input& c = in[i++ & (mix_size - 1)];
        char* text = ZB_num_to_str(&c.x);
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
}
BENCHMARK(BM_NumToStr);

void BM_NumToStrReference(benchmark::State& state)
{
    const auto& in = mix();
    std::size_t i = 0;
    for (auto _ : state) {
        const Input& c = in[i++ & (mix_size - 1)];
        char* text = zb::alloc_result();
        zbref::num_to_str(c.x, text);
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
}
BENCHMARK(BM_NumToStrReference);

// ---- FORMAT -----------------------------------------------------------------

void BM_Format(benchmark::State& state)
{
    const auto& in = mix();
    std::size_t i = 0;
    for (auto _ : state) {
        const Input& c = in[i++ & (mix_size - 1)];
        const std::int32_t w = format_digits(c);
        char* text = ZB_format(&c.x, &w, &c.b);
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
}
BENCHMARK(BM_Format);

void BM_FormatReference(benchmark::State& state)
{
    const auto& in = mix();
    std::size_t i = 0;
    for (auto _ : state) {
        const Input& c = in[i++ & (mix_size - 1)];
        char* text = zb::alloc_result();
        zbref::format(c.x, format_digits(c), c.b, text);
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
}
BENCHMARK(BM_FormatReference);

// ---- FORMATFLOAT ------------------------------------------------------------

void BM_FormatFloat(benchmark::State& state)
{
    const auto& in = mix();
    std::size_t i = 0;
    for (auto _ : state) {
        const Input& c = in[i++ & (mix_size - 1)];
        char* text = ZB_formatfloat(c.mask, &c.x);
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
}
BENCHMARK(BM_FormatFloat);

void BM_FormatFloatReference(benchmark::State& state)
{
    const auto& in = mix();
    std::size_t i = 0;
    for (auto _ : state) {
        const Input& c = in[i++ & (mix_size - 1)];
        char* text = zb::alloc_result();
        zbref::formatfloat(c.mask, c.x, text);
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
}
BENCHMARK(BM_FormatFloatReference);

// ---- Costs that must not grow with an argument -------------------------------

void BM_RoundDecimals(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    double x = 1234.56789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zb::round_by_text(x, n));
        x += 0.001;
    }
}
BENCHMARK(BM_RoundDecimals)->Arg(0)->Arg(2)->Arg(9)->Arg(15)->Arg(38)->Arg(2147483647);

void BM_FormatWidth(benchmark::State& state)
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
BENCHMARK(BM_FormatWidth)->Arg(5)->Arg(250)->Arg(2000000000)->Arg(-2000000000);

void BM_FormatFloatLongMask(benchmark::State& state)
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
BENCHMARK(BM_FormatFloatLongMask)->DenseRange(0, 2);

}  // namespace

namespace {

// The floor under every text result: one block from ib_util_malloc, freed.
void BM_ResultBlockOnly(benchmark::State& state)
{
    for (auto _ : state) {
        char* text = zb::alloc_result();
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
}
BENCHMARK(BM_ResultBlockOnly);

void BM_NumToStrWriterOnly(benchmark::State& state)
{
    const auto& in = mix();
    std::size_t i = 0;
    char out[zb::result_size];
    for (auto _ : state) {
        const Input& c = in[i++ & (mix_size - 1)];
        benchmark::DoNotOptimize(zb::write_num_to_str(c.x, out));
    }
}
BENCHMARK(BM_NumToStrWriterOnly);

}  // namespace
