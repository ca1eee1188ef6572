// The date and period entry points, each called as the server calls it (by
// address, FREE_IT results allocated and freed), over a mix of serial dates
// (see bench_mix.h). DATE_TO_STR and ZB_datetime_to_str also run the same
// mix through the snprintf reference of the tests, so that the speed-up is a
// ratio within one run.
#include "bench_mix.h"
#include "reference_dates.h"
#include "zbudf.h"
#include "zbudf_internal.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zbbench::Cycle;
using zbbench::serial_mix;

// ---- Texts ----------------------------------------------------------------

void BM_DATE_TO_STR(benchmark::State& state)
{
    // The walk keeps only a reference, which is fine here because the table is a function-local
    // static that lives to the end of the program. The table is built on first use, and since that
    // happens before the loop, the cost stays out of the timing.
    Cycle<double> serials(serial_mix());
    for (auto _ : state) {
        char* text = ZB_date_to_str(&serials.next());
        // Handing the pointer over before the free makes the block count as used, so the compiler
        // cannot drop the allocation and the writes as dead work.
        benchmark::DoNotOptimize(text);
        // The block must go back within the same iteration: the loop runs as often as the library
        // chooses, and kept blocks would pile up.
        std::free(text);
    }
}
BENCHMARK(BM_DATE_TO_STR);

// The same call with the reference writer: one result block, the text, freed.
void BM_DATE_TO_STR_reference(benchmark::State& state)
{
    Cycle<double> serials(serial_mix());
    for (auto _ : state) {
        char* text = zb::alloc_result();
        // On a failed allocation the writer is skipped and the walk does not advance; the free
        // below accepts a null pointer.
        if (text != nullptr)
            zbref::write_date(serials.next(), text);
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
}
BENCHMARK(BM_DATE_TO_STR_reference);

void BM_DATETIME_TO_STR(benchmark::State& state)
{
    // Each walk starts at element 0, so this benchmark and its reference twin read the same
    // serials in the same order, which is what makes their ratio meaningful.
    Cycle<double> serials(serial_mix());
    for (auto _ : state) {
        char* text = ZB_datetime_to_str(&serials.next());
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
}
BENCHMARK(BM_DATETIME_TO_STR);

void BM_DATETIME_TO_STR_reference(benchmark::State& state)
{
    Cycle<double> serials(serial_mix());
    for (auto _ : state) {
        char* text = zb::alloc_result();
        if (text != nullptr)
            zbref::write_datetime(serials.next(), text);
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
}
BENCHMARK(BM_DATETIME_TO_STR_reference);

// The writers alone, into a buffer on the stack: no allocation.
void BM_write_date(benchmark::State& state)
{
    Cycle<double> serials(serial_mix());
    // One buffer serves all iterations, each text overwriting the last one.
    char out[zb::result_size];
    for (auto _ : state) {
        benchmark::DoNotOptimize(zb::write_date(serials.next(), out));
        // The barrier makes the compiler assume that memory is read here, so the characters stored
        // in the buffer must really be written on each pass.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_write_date);

void BM_write_date_reference(benchmark::State& state)
{
    Cycle<double> serials(serial_mix());
    char out[zb::result_size];
    for (auto _ : state) {
        benchmark::DoNotOptimize(zbref::write_date(serials.next(), out));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_write_date_reference);

void BM_write_datetime(benchmark::State& state)
{
    Cycle<double> serials(serial_mix());
    char out[zb::result_size];
    for (auto _ : state) {
        benchmark::DoNotOptimize(zb::write_datetime(serials.next(), out));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_write_datetime);

void BM_write_datetime_reference(benchmark::State& state)
{
    Cycle<double> serials(serial_mix());
    char out[zb::result_size];
    for (auto _ : state) {
        benchmark::DoNotOptimize(zbref::write_datetime(serials.next(), out));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_write_datetime_reference);

// The calendar core under the texts.
void BM_decode_date(benchmark::State& state)
{
    Cycle<double> serials(serial_mix());
    for (auto _ : state) {
        // The fields are declared inside the loop so that each pass starts from zeros and nothing
        // carries over from the previous serial.
        zb::field y = 0, m = 0, d = 0;
        zb::decode_date(serials.next(), y, m, d);
        // Adding the three fields gives one value that depends on all of them, so a single call
        // keeps the whole decoding alive.
        benchmark::DoNotOptimize(y + m + d);
    }
}
BENCHMARK(BM_decode_date);

void BM_decode_time(benchmark::State& state)
{
    Cycle<double> serials(serial_mix());
    for (auto _ : state) {
        zb::field h = 0, mi = 0, s = 0, ms = 0;
        zb::decode_time(serials.next(), h, mi, s, ms);
        // As with the date fields, the sum ties all four outputs to one observed value; the number
        // itself has no meaning.
        benchmark::DoNotOptimize(h + mi + s + ms);
    }
}
BENCHMARK(BM_decode_time);

// The server hands every call a fresh copy of the argument, which STR_TO_DATE
// overwrites; the copy of at most 13 bytes is part of each iteration.
void BM_STR_TO_DATE(benchmark::State& state)
{
    std::vector<std::string> texts;
    // Forms that the writer's output may not cover: single-digit parts, missing parts, the year
    // first, and a day that February does not have.
    const char* const short_forms[] = {"1.2.2010", "15.03", "7.", "2010-03-15", "31.02.2010"};
    std::size_t k = 0;
    for (double serial : serial_mix()) {
        char out[zb::result_size];
        // The text is written for every row, even where a short form replaces it. Building the
        // string from the buffer relies on the terminating zero.
        zb::write_date(serial, out);
        // Rows 9, 19, 29, 39 and 49 take the five short forms in order, and row 59 starts again
        // with the first: 59 / 10 % 5 is 0.
        texts.emplace_back(k % 10 == 9 ? short_forms[k / 10 % 5] : out);
        ++k;
    }
    Cycle<std::string> text(texts);
    // Nothing checks the length at the copy below, so a text added to the mix may have at most 15
    // characters plus its terminator.
    char buffer[16];
    for (auto _ : state) {
        const std::string& t = text.next();
        // The extra byte carries the terminating zero. Copying from the table each time leaves the
        // strings there intact, so the mix is still the same when the walk wraps round.
        std::memcpy(buffer, t.c_str(), t.size() + 1);
        benchmark::DoNotOptimize(ZB_str_to_date(buffer));
    }
}
BENCHMARK(BM_STR_TO_DATE);

// ---- Fields ---------------------------------------------------------------

void BM_DAY_(benchmark::State& state)
{
    Cycle<double> serials(serial_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_day(&serials.next()));
}
BENCHMARK(BM_DAY_);

void BM_MONTH_(benchmark::State& state)
{
    Cycle<double> serials(serial_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_month(&serials.next()));
}
BENCHMARK(BM_MONTH_);

void BM_YEAR_(benchmark::State& state)
{
    Cycle<double> serials(serial_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_year(&serials.next()));
}
BENCHMARK(BM_YEAR_);

void BM_DAY_OF_WEEK(benchmark::State& state)
{
    Cycle<double> serials(serial_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_day_of_week(&serials.next()));
}
BENCHMARK(BM_DAY_OF_WEEK);

// Fields of real dates and, one row in eight, of impossible ones.
void BM_ENCODE_DATE(benchmark::State& state)
{
    // The entry point takes the addresses of 32-bit integers, so the decoded fields are widened
    // once here, outside the timing.
    struct Ymd { std::int32_t y, m, d; };
    std::vector<Ymd> fields;
    for (double serial : serial_mix()) {
        zb::field y = 0, m = 0, d = 0;
        zb::decode_date(serial, y, m, d);
        // The size before the push is the row number, so rows 7, 15, 23 and so on get 30 February.
        // The braces reject a narrowing conversion, so this compiles only while a zb::field fits
        // in 32 bits.
        fields.push_back(fields.size() % 8 == 7 ? Ymd{2010, 2, 30} : Ymd{y, m, d});
    }
    // One row per serial keeps the count at 4096, the power of two that the walk insists on.
    Cycle<Ymd> ymd(fields);
    for (auto _ : state) {
        const Ymd& f = ymd.next();
        benchmark::DoNotOptimize(ZB_encode_date(&f.y, &f.m, &f.d));
    }
}
BENCHMARK(BM_ENCODE_DATE);

void BM_ENCODE_TIME(benchmark::State& state)
{
    struct Hms { std::int32_t h, m, s; };
    std::vector<Hms> fields;
    for (double serial : serial_mix()) {
        zb::field h = 0, mi = 0, s = 0, ms = 0;
        zb::decode_time(serial, h, mi, s, ms);
        // The milliseconds are decoded but left out, because the call being measured takes only
        // hours, minutes and seconds.
        fields.push_back({h, mi, s});
    }
    Cycle<Hms> hms(fields);
    for (auto _ : state) {
        const Hms& f = hms.next();
        benchmark::DoNotOptimize(ZB_encode_time(&f.h, &f.m, &f.s));
    }
}
BENCHMARK(BM_ENCODE_TIME);

// ---- Clock ----------------------------------------------------------------

void BM_NOW(benchmark::State& state)
{
    // There is no argument to vary, so no mix is walked.
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_now());
}
BENCHMARK(BM_NOW);

void BM_GETTICKCOUNT(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_gettickcount());
}
BENCHMARK(BM_GETTICKCOUNT);

// ---- Periods --------------------------------------------------------------

// Every code from 0 to 10 (0 and 10 are not codes), and every letter with a
// few that are none.
const std::vector<std::int32_t>& code_mix()
{
    static const std::vector<std::int32_t> codes = [] {
        std::vector<std::int32_t> v;
        // As 7 and 11 share no factor, any eleven rows in succession hold each code once: 0, 7, 3,
        // 10, 6, 2, 9, 5, 1, 8, 4.
        for (std::size_t i = 0; i < zbbench::mix_size; ++i)
            v.push_back(static_cast<std::int32_t>(i * 7 % 11));
        return v;
    }();
    return codes;
}

const std::vector<std::string>& letter_mix()
{
    static const std::vector<std::string> letters = [] {
        // The length must match the 11 in the index below: a shorter list would be read past its
        // end, and the tail of a longer one would not be used. M stands three times and Q twice,
        // so they weigh more in the average.
        const char* const some[] = {"D", "M", "Q", "Y", "W", "M", "Q", "x", "", "d", "M"};
        std::vector<std::string> v;
        for (std::size_t i = 0; i < zbbench::mix_size; ++i)
            v.emplace_back(some[i * 7 % 11]);
        return v;
    }();
    return letters;
}

// Day numbers as RANGEBEGIN and RANGEEND take them: whole serials.
const std::vector<std::int32_t>& day_mix()
{
    static const std::vector<std::int32_t> days = [] {
        std::vector<std::int32_t> v;
        // Row i here comes from row i of the serial mix, so the range benchmarks and the period
        // benchmarks work on the same days, row by row.
        for (double serial : serial_mix())
            v.push_back(zb::whole_days_of(serial));
        return v;
    }();
    return days;
}

void BM_BEGIN_OF_PERIOD(benchmark::State& state)
{
    Cycle<double> serials(serial_mix());
    // Both tables have 4096 rows and both walks advance once per call, so a serial meets the same
    // letter on every round.
    Cycle<std::string> letters(letter_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_begin_of_period(&serials.next(), letters.next().c_str()));
}
BENCHMARK(BM_BEGIN_OF_PERIOD);

void BM_END_OF_PERIOD(benchmark::State& state)
{
    Cycle<double> serials(serial_mix());
    Cycle<std::string> letters(letter_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_end_of_period(&serials.next(), letters.next().c_str()));
}
BENCHMARK(BM_END_OF_PERIOD);

void BM_RANGEBEGIN(benchmark::State& state)
{
    // The days were converted when the table was built, so the timing covers the range call
    // without the conversion from a serial.
    Cycle<std::int32_t> days(day_mix());
    Cycle<std::int32_t> codes(code_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_rangebegin(&days.next(), &codes.next()));
}
BENCHMARK(BM_RANGEBEGIN);

void BM_RANGEEND(benchmark::State& state)
{
    Cycle<std::int32_t> days(day_mix());
    Cycle<std::int32_t> codes(code_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_rangeend(&days.next(), &codes.next()));
}
BENCHMARK(BM_RANGEEND);

// The by-value entry points for callers in C.
void BM_ZB_begindate(benchmark::State& state)
{
    // These serials keep their time of day, unlike the whole days given to RANGEBEGIN, while the
    // codes come from the same table.
    Cycle<double> serials(serial_mix());
    Cycle<std::int32_t> codes(code_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_begindate(serials.next(), codes.next()));
}
BENCHMARK(BM_ZB_begindate);

void BM_ZB_enddate(benchmark::State& state)
{
    Cycle<double> serials(serial_mix());
    Cycle<std::int32_t> codes(code_mix());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZB_enddate(serials.next(), codes.next()));
}
BENCHMARK(BM_ZB_enddate);

}  // namespace
