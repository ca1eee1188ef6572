// Every entry point called from 16 threads at once on fixed inputs; every
// answer must equal the one a single thread got first. The server calls the
// module from as many threads as it has statements running, so any hidden
// state (a static buffer, a non-reentrant C library call) shows here as a
// wrong answer, and as a data race when this test is built with
// ThreadSanitizer (-DZBUDF_THREAD_SANITIZE=ON).
#include "threads_values.h"
#include "zbudf.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// Builds a table of named calls into the module, runs it once on the calling thread to get the
// expected texts, then lets a group of threads run the whole table repeatedly and compares answers
// by index. Each case turns its result into a string, so one equality test serves numbers, dates
// and buffers alike. The table and the expected texts are only read once the threads start, and
// each thread writes to its own slot of the tallies, summed after the joins. A case must therefore
// give the same text on every call, which is why the clock cases answer "ok" or "bad" and not the
// time.
constexpr std::size_t thread_count = 16;
// A build that runs the test slowly (under Wine) sets fewer rounds.
#ifndef ZBUDF_THREAD_ROUNDS
#define ZBUDF_THREAD_ROUNDS 200
#endif
constexpr int rounds = ZBUDF_THREAD_ROUNDS;

// Comparing hexadecimal text keeps 0 and -0 apart and lets a NaN match itself, which == on doubles
// would not do.
std::string num(double x)
{
    char b[64];
    std::snprintf(b, sizeof b, "%a", x);  // exact bits
    return b;
}

std::string num(std::int32_t x) { return std::to_string(x); }

// A FREE_IT result taken as the server takes it.
std::string taken(char* r)
{
    // A marker of its own, so that a null result differs from an empty text.
    if (r == nullptr) return "<null>";
    // Reads at most 256 bytes, even if no NUL is found, and copies them before the buffer is
    // freed.
    std::string s(r, strnlen(r, 256));
    std::free(r);
    return s;
}

// An in-place text function gets an argument of its own, as every server
// thread passes its own buffers.
std::string in_place(const char* text, std::size_t declared, const std::function<char*(char*)>& f)
{
    // One byte more than declared, all zero: strncpy writes no NUL when the text fills the limit.
    // With 180 declared and 200 characters given, 180 are copied and byte 180 stays the
    // terminator.
    std::vector<char> buffer(declared + 1, '\0');
    std::strncpy(buffer.data(), text, declared);
    // The result may point into the buffer, so it becomes a string before the buffer goes out of
    // scope.
    const char* r = f(buffer.data());
    return r == nullptr ? "<null>" : std::string(r);
}

// One closure is called by all threads at the same time, so it may hold only values it never
// changes; anything writable has to be a local of the call.
struct Case {
    std::string name;
    std::function<std::string()> call;
};

// The closures capture by value because they outlive the loop variables: &x inside one is the
// address of its own copy. For a text only the pointer is copied, so the characters must outlive
// the table.
std::vector<Case> cases()
{
    std::vector<Case> v;
    using zbthreads::ints;
    using zbthreads::reals;
    using zbthreads::texts;

    for (const double x : reals) {
        const std::string s = num(x);
        v.push_back({"ABS " + s, [=] { return num(ZB_abs(&x)); }});
        v.push_back({"SIGN " + s, [=] { return num(ZB_sign(&x)); }});
        v.push_back({"NUM_TO_STR " + s, [=] { return taken(ZB_num_to_str(&x)); }});
        v.push_back({"DATE_TO_STR " + s, [=] { return taken(ZB_date_to_str(&x)); }});
        v.push_back({"DATETIME_TO_STR " + s, [=] { return taken(ZB_datetime_to_str(&x)); }});
        v.push_back({"DAY_ MONTH_ YEAR_ DAY_OF_WEEK " + s, [=] {
                         return num(ZB_day(&x)) + num(ZB_month(&x)) + num(ZB_year(&x)) + num(ZB_day_of_week(&x));
                     }});
        for (const std::int32_t n : {-2, 0, 2, 7, 12}) {
            v.push_back({"ROUND " + s + " " + num(n), [=] { return num(ZB_round(&x, &n)); }});
            // The width follows the decimals: n = -2 gives w = 1 and n = 12 gives w = 15, so w
            // stays positive while n goes negative.
            const std::int32_t w = n + 3;
            v.push_back({"FORMAT " + s + " " + num(n), [=] { return taken(ZB_format(&x, &w, &n)); }});
        }
        for (const std::int32_t code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
            v.push_back({"BEGINDATE ENDDATE " + s + " " + num(code),
                         [=] { return num(ZB_begindate(x, code)) + num(ZB_enddate(x, code)); }});
        for (const char* letter : {"D", "M", "Q", "Y", "W", "x", ""})
            v.push_back({"BEGIN_OF_PERIOD END_OF_PERIOD " + s + " " + letter, [=] {
                             return num(ZB_begin_of_period(&x, letter)) + num(ZB_end_of_period(&x, letter));
                         }});
        for (const char* mask : texts)
            v.push_back({"FORMATFLOAT " + s + " " + mask, [=] { return taken(ZB_formatfloat(mask, &x)); }});
        for (const double y : {0.0, 3.0, -0.1}) {
            const std::int32_t op = 3;
            v.push_back({"CMPFLOAT SAFEDIV " + s + " " + num(y),
                         [=] { return num(ZB_cmpfloat(&x, &y, &op)) + num(ZB_safediv(&x, &y, &y)); }});
        }
    }
    for (const std::int32_t a : ints) {
        for (const std::int32_t b : ints) {
            const std::string s = num(a) + " " + num(b);
            v.push_back({"BITS " + s, [=] {
                             return num(ZB_bitand(&a, &b)) + num(ZB_bitor(&a, &b)) + num(ZB_bitxor(&a, &b)) +
                                    num(ZB_bitnot(&a)) + num(ZB_chkbit(&a, &b));
                         }});
            v.push_back({"MOD " + s, [=] { return num(ZB_mod(&a, &b)); }});
            v.push_back({"RANGEBEGIN RANGEEND " + s,
                         [=] { return num(ZB_rangebegin(&a, &b)) + num(ZB_rangeend(&a, &b)); }});
            v.push_back({"ENCODE_DATE ENCODE_TIME " + s, [=] {
                             const std::int32_t d = 15;
                             return num(ZB_encode_date(&a, &b, &d)) + num(ZB_encode_time(&a, &b, &d));
                         }});
            const double x = 1.5;
            const double y = -2.5;
            v.push_back({"CMPINT IIFI IIFF " + s, [=] {
                             return num(ZB_cmpint(&a, &b, &b)) + num(ZB_iifi(&a, &b, &a)) + num(ZB_iiff(&a, &x, &y));
                         }});
        }
        // A negative value wraps to a large index, -1 to 4294967295; getparam gets the signed
        // value itself.
        const auto index = static_cast<std::uint32_t>(a);
        v.push_back({"getudf getparam " + num(a),
                     [=] { return std::string(getudf(&index)) + num(getparam(&a)); }});
        for (const std::uint32_t i : {0u, 10u, 42u, 43u})
            v.push_back({"getudf " + num(static_cast<std::int32_t>(i)), [=] { return std::string(getudf(&i)); }});
    }
    for (const char* t : texts) {
        const std::string s = t;
        // These get the shared text itself, not a copy, so they must not write to it.
        v.push_back({"LEN INSTR EXTERNAL_REF " + s, [=] {
                         return num(ZB_length(t)) + num(ZB_instr(t, "c")) + num(ZB_instr(t, "")) +
                                num(ZB_externalref(t)) + num(ZB_str_to_num(t));
                     }});
        v.push_back({"TRIM " + s, [=] { return in_place(t, 180, ZB_trim); }});
        v.push_back({"LTRIM " + s, [=] { return in_place(t, 180, ZB_ltrim); }});
        v.push_back({"RTRIM " + s, [=] { return in_place(t, 180, ZB_rtrim); }});
        v.push_back({"S_UPPER " + s, [=] { return in_place(t, 250, ZB_s_upper); }});
        v.push_back({"STR_TO_DATE " + s, [=] {
                         std::vector<char> b(13, '\0');
                         std::strncpy(b.data(), t, 12);
                         return num(ZB_str_to_date(b.data()));
                     }});
        // Start 5 with length INT32_MAX has a sum beyond 32 bits.
        for (const std::int32_t start : {-1, 0, 2, 5})
            for (const std::int32_t length : {-1, 0, 3, INT32_MAX})
                v.push_back({"SUBSTR " + s + " " + num(start) + " " + num(length), [=] {
                                 return in_place(t, 180, [&](char* p) { return ZB_substr(p, &start, &length); });
                             }});
        for (const char* u : texts)
            for (const std::int32_t op : {1, 2, 6})
                v.push_back({"CMPSTR IIFS " + s + " " + u + " " + num(op), [=] {
                                 std::vector<char> x(t, t + std::strlen(t) + 1);
                                 std::vector<char> y(u, u + std::strlen(u) + 1);
                                 // Comparing addresses tells which argument came back even where
                                 // both texts are equal, as when t and u are the same entry.
                                 const char* r = ZB_iifs(&op, x.data(), y.data());
                                 return num(ZB_cmpstr(t, u, &op)) + (r == x.data() ? "x" : "y");
                             }});
    }
    // The clock: whole seconds, the same day as the first reading (or the
    // next, when the run passes midnight), and the tick count of now.
    const double first_now = ZB_now();
    v.push_back({"NOW", [=] {
                     const double n = ZB_now();
                     // A second is no exact binary fraction of a day, hence the tolerance: near
                     // day 45000 a double's step is about 7e-12 day, under a microsecond.
                     const bool whole = std::fabs(n * 86400 - std::nearbyint(n * 86400)) < 1e-3;
                     const double days = std::floor(n) - std::floor(first_now);
                     return std::string(whole && (days == 0 || days == 1) ? "ok" : "bad " + num(n));
                 }});
    v.push_back({"GETTICKCOUNT", [] {
                     const auto before = static_cast<std::uint32_t>(std::time(nullptr));
                     const auto tick = static_cast<std::uint32_t>(ZB_gettickcount());
                     const auto after = static_cast<std::uint32_t>(std::time(nullptr));
                     // Unsigned differences test before <= tick <= after in one comparison, also
                     // across a 32-bit wrap. With before 100 and after 101, tick 101 gives 1 <= 1,
                     // while tick 99 gives 4294967295 and is bad.
                     return std::string(tick - before <= after - before ? "ok" : "bad");
                 }});
    v.push_back({"placeholders", [] {
                     // ZB_rand and ZB_timer are compared like the rest, so this case holds only
                     // while they return the same number on every call.
                     int x = 0;
                     return num(ZB_log(&x, &x)) + (ZB_dump(&x) == &x ? "p" : "q") + num(ZB_rand()) +
                            num(ZB_timer());
                 }});
    return v;
}

TEST(Threads, EveryEntryPointFrom16ThreadsAgreesWithOneThread)
{
    const std::vector<Case> all = cases();
    std::vector<std::string> expected;
    expected.reserve(all.size());
    // Runs before any thread exists, so one-time setup on a first call happens here, not under
    // contention.
    for (const Case& c : all) expected.push_back(c.call());

    // Each thread starts at another case, so that different entry points
    // run side by side, and counts the answers that differ.
    std::vector<long> wrong(thread_count, 0);
    std::vector<long> calls(thread_count, 0);
    std::vector<std::string> first_wrong(thread_count);
    // Holds the threads until all have been created, so early ones don't finish alone. The count
    // must equal the number of threads started, or they wait forever.
    std::barrier start(static_cast<std::ptrdiff_t>(thread_count));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < thread_count; ++t) {
        // t is copied because the loop goes on changing it; the rest is by reference and lives
        // until the joins.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            const std::size_t n = all.size();
            for (int r = 0; r < rounds; ++r) {
                for (std::size_t k = 0; k < n; ++k) {
                    // With 1600 cases thread 3 starts at 300 and wraps to 0 at k = 1300, so each
                    // round still visits every case once.
                    const std::size_t i = (k + t * n / thread_count) % n;
                    const std::string got = all[i].call();
                    ++calls[t];
                    // The increment runs only on a mismatch and yields the old count, so just the
                    // first wrong answer is described.
                    if (got != expected[i] && wrong[t]++ == 0)
                        first_wrong[t] = all[i].name + ": " + got + " instead of " + expected[i];
                }
            }
        });
    }
    for (std::thread& th : threads) th.join();

    long total_calls = 0;
    for (std::size_t t = 0; t < thread_count; ++t) {
        total_calls += calls[t];
        EXPECT_EQ(wrong[t], 0) << "thread " << t << ": " << first_wrong[t];
    }
    // Without this, loops that ran too few calls would pass with no wrong answers.
    EXPECT_EQ(total_calls, static_cast<long>(thread_count) * rounds * static_cast<long>(all.size()));
    std::printf("%zu threads x %zu cases x %d rounds = %ld calls\n", thread_count, all.size(), rounds,
                total_calls);
}

}  // namespace
