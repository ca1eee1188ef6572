// The text entry points over a mix of column texts (see bench_mix.h), and at
// the longest texts their declarations allow.
//
// TRIM, RTRIM, SUBSTR and S_UPPER work in place, and the server hands every
// call a fresh copy of its argument; here each iteration copies the text into
// a buffer first. BM_copy_argument is that copy alone: the floor of those
// four.
#include "bench_mix.h"
#include "zbudf.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zbbench::Cycle;
using zbbench::text_mix;

// A mix text copied into a CSTRING(250) buffer, as the server passes it.
struct Argument {
    char bytes[256];
    char* from(const std::string& s)
    {
        std::memcpy(bytes, s.c_str(), s.size() + 1);
        return bytes;
    }
};

void BM_copy_argument(benchmark::State& state)
{
    Cycle<std::string> texts(text_mix());
    Argument a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.from(texts.next()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_copy_argument);

void BM_LEN(benchmark::State& state)
{
    Cycle<std::string> texts(text_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_length(texts.next().c_str()));
}
BENCHMARK(BM_LEN);

void BM_TRIM(benchmark::State& state)
{
    Cycle<std::string> texts(text_mix());
    Argument a;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_trim(a.from(texts.next())));
}
BENCHMARK(BM_TRIM);

// LTRIM only moves its address forward: no copy needed.
void BM_LTRIM(benchmark::State& state)
{
    std::vector<std::string> own(text_mix());
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZB_ltrim(own[i].data()));
        i = (i + 1) & (own.size() - 1);
    }
}
BENCHMARK(BM_LTRIM);

void BM_RTRIM(benchmark::State& state)
{
    Cycle<std::string> texts(text_mix());
    Argument a;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_rtrim(a.from(texts.next())));
}
BENCHMARK(BM_RTRIM);

// Starts and lengths as queries use them: a prefix, a middle part, the rest.
void BM_SUBSTR(benchmark::State& state)
{
    Cycle<std::string> texts(text_mix());
    const std::vector<std::int32_t> starts = {1, 1, 3, 5, 1, 10, 2, 0};
    const std::vector<std::int32_t> lengths = {3, 10, 5, 180, 1, 4, 2, 7};
    Cycle<std::int32_t> start(starts);
    Cycle<std::int32_t> length(lengths);
    Argument a;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_substr(a.from(texts.next()), &start.next(), &length.next()));
}
BENCHMARK(BM_SUBSTR);

// Patterns found early, late and never.
void BM_INSTR(benchmark::State& state)
{
    Cycle<std::string> texts(text_mix());
    const std::vector<std::string> patterns = {"a", " ", "ab", "xyz", "", "\xE0", "qq", "e"};
    Cycle<std::string> pattern(patterns);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_instr(texts.next().c_str(), pattern.next().c_str()));
}
BENCHMARK(BM_INSTR);

void BM_S_UPPER(benchmark::State& state)
{
    Cycle<std::string> texts(text_mix());
    Argument a;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_s_upper(a.from(texts.next())));
}
BENCHMARK(BM_S_UPPER);

void BM_EXTERNAL_REF(benchmark::State& state)
{
    const std::vector<std::string> refs = {"00123", "0123", "", "0", "001", "12300", "00", "A00"};
    Cycle<std::string> texts(refs);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_externalref(texts.next().c_str()));
}
BENCHMARK(BM_EXTERNAL_REF);

// ---- The longest texts ----------------------------------------------------

void BM_S_UPPER_250(benchmark::State& state)
{
    // Upper-casing is idempotent, so every pass does the same work.
    std::string text;
    for (int i = 0; i < 250; ++i)
        text += static_cast<char>(i % 2 ? 0xE0 + i % 32 : 'a' + i % 26);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_s_upper(text.data()));
}
BENCHMARK(BM_S_UPPER_250);

void BM_SUBSTR_180(benchmark::State& state)
{
    std::string text(180, 'x');
    const int32_t start = 20, length = 100;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZB_substr(text.data(), &start, &length));
        text[119] = 'x';  // undo the NUL the call wrote
    }
}
BENCHMARK(BM_SUBSTR_180);

void BM_TRIM_180(benchmark::State& state)
{
    std::string text = std::string(60, ' ') + std::string(60, 'x') + std::string(60, ' ');
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZB_trim(text.data()));
        text[120] = ' ';  // undo the NUL the call wrote
    }
}
BENCHMARK(BM_TRIM_180);

void BM_INSTR_180_absent(benchmark::State& state)
{
    const std::string text(180, 'a'), pattern = std::string(20, 'a') + "b";
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_instr(text.c_str(), pattern.c_str()));
}
BENCHMARK(BM_INSTR_180_absent);

void BM_CMPSTR_equal_with_trailing_blanks_250(benchmark::State& state)
{
    const std::string a = std::string(200, 'a') + std::string(50, ' '), b(200, 'a');
    const int32_t op = 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_cmpstr(a.c_str(), b.c_str(), &op));
}
BENCHMARK(BM_CMPSTR_equal_with_trailing_blanks_250);

}  // namespace
