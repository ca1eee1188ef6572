// Comparisons, inline-ifs and bit functions over mixes of integers, doubles
// and texts (see bench_mix.h), with every operator code and a few that are
// none.
#include "bench_mix.h"
#include "zbudf.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using zbbench::Cycle;
using zbbench::double_mix;
using zbbench::int_mix;
using zbbench::text_mix;

// Codes 0 to 8 in an order that does not repeat with the mixes' period,
// plus a negative one.
const std::vector<std::int32_t>& op_mix()
{
    static const std::vector<std::int32_t> ops = [] {
        std::vector<std::int32_t> v;
        // The step of 5 visits the nine codes as 0, 5, 1, 6, 2, 7, 3, 8, 4. Row 12 and every
        // thirteenth row after it give -1 instead, so the pattern repeats only after 117 rows.
        for (std::size_t i = 0; i < zbbench::mix_size; ++i)
            v.push_back(i % 13 == 12 ? -1 : static_cast<std::int32_t>(i * 5 % 9));
        return v;
    }();
    return ops;
}

// The second operands: the first mix read from another place, so that
// pairs are unrelated, and one pair in four equal.
template <class T>
std::vector<T> partners(const std::vector<T>& mix)
{
    std::vector<T> v;
    // Row 4 is paired with itself, row 5 with row 36. In a table of even size, i * 7 + 1 cannot
    // land on row i again, though two different rows may still hold equal values.
    for (std::size_t i = 0; i < mix.size(); ++i)
        v.push_back(i % 4 == 0 ? mix[i] : mix[(i * 7 + 1) % mix.size()]);
    return v;
}

// ---- Comparisons ----------------------------------------------------------

void BM_CMPINT(benchmark::State& state)
{
    // The partners need a named local: the walk stores a reference, and a temporary passed to it
    // would be gone before the loop starts.
    const std::vector<std::int32_t> second = partners(int_mix());
    // The three walks move in step. As 4 shares no factor with 9 or 13, the equal pairs meet every
    // operator code, not just some of them.
    Cycle<std::int32_t> a(int_mix()), b(second), op(op_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_cmpint(&a.next(), &b.next(), &op.next()));
}
BENCHMARK(BM_CMPINT);

void BM_CMPFLOAT(benchmark::State& state)
{
    const std::vector<double> second = partners(double_mix());
    Cycle<double> a(double_mix()), b(second);
    Cycle<std::int32_t> op(op_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_cmpfloat(&a.next(), &b.next(), &op.next()));
}
BENCHMARK(BM_CMPFLOAT);

void BM_CMPSTR(benchmark::State& state)
{
    const std::vector<std::string> second = partners(text_mix());
    Cycle<std::string> a(text_mix()), b(second);
    Cycle<std::int32_t> op(op_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_cmpstr(a.next().c_str(), b.next().c_str(), &op.next()));
}
BENCHMARK(BM_CMPSTR);

// ---- Choices --------------------------------------------------------------

void BM_IIFI(benchmark::State& state)
{
    const std::vector<std::int32_t> second = partners(int_mix());
    // The operator codes serve as conditions here: 12 of every 117 are zero, and the rest are
    // positive or -1.
    Cycle<std::int32_t> cond(op_mix()), x(int_mix()), y(second);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_iifi(&cond.next(), &x.next(), &y.next()));
}
BENCHMARK(BM_IIFI);

void BM_IIFF(benchmark::State& state)
{
    const std::vector<double> second = partners(double_mix());
    Cycle<std::int32_t> cond(op_mix());
    Cycle<double> x(double_mix()), y(second);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_iiff(&cond.next(), &x.next(), &y.next()));
}
BENCHMARK(BM_IIFF);

void BM_IIFS(benchmark::State& state)
{
    // Both lists are private copies because the call takes writable pointers, which the shared
    // constant tables cannot give.
    std::vector<std::string> first(text_mix());
    std::vector<std::string> second = partners(text_mix());
    Cycle<std::int32_t> cond(op_mix());
    std::size_t i = 0;
    for (auto _ : state) {
        // The walk class hands out constant elements only, so the strings are indexed by hand; the
        // condition still advances in step with them.
        benchmark::DoNotOptimize(ZB_iifs(&cond.next(), first[i].data(), second[i].data()));
        // The mask works for both lists, as they have the same power-of-two size.
        i = (i + 1) & (first.size() - 1);
    }
}
BENCHMARK(BM_IIFS);

// ---- Bits -----------------------------------------------------------------

void BM_BIT_AND(benchmark::State& state)
{
    const std::vector<std::int32_t> second = partners(int_mix());
    Cycle<std::int32_t> a(int_mix()), b(second);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_bitand(&a.next(), &b.next()));
}
BENCHMARK(BM_BIT_AND);

void BM_BIT_OR(benchmark::State& state)
{
    const std::vector<std::int32_t> second = partners(int_mix());
    Cycle<std::int32_t> a(int_mix()), b(second);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_bitor(&a.next(), &b.next()));
}
BENCHMARK(BM_BIT_OR);

void BM_BIT_XOR(benchmark::State& state)
{
    const std::vector<std::int32_t> second = partners(int_mix());
    Cycle<std::int32_t> a(int_mix()), b(second);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_bitxor(&a.next(), &b.next()));
}
BENCHMARK(BM_BIT_XOR);

void BM_BIT_NOT(benchmark::State& state)
{
    Cycle<std::int32_t> a(int_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_bitnot(&a.next()));
}
BENCHMARK(BM_BIT_NOT);

// Bit numbers of any 32-bit value, most of them from 0 to 31.
void BM_CHKBIT(benchmark::State& state)
{
    std::vector<std::int32_t> bits;
    // Rows 0 to 6 give bits 0 to 6 and row 7 gives v itself, and so on. In those eighth rows the
    // number tested and the bit number are the same value, since both walks start at row 0.
    for (std::int32_t v : int_mix())
        bits.push_back(bits.size() % 8 == 7 ? v : static_cast<std::int32_t>(bits.size() % 32));
    Cycle<std::int32_t> a(int_mix()), n(bits);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_chkbit(&a.next(), &n.next()));
}
BENCHMARK(BM_CHKBIT);

}  // namespace
