// DATE_TO_STR and ZB_datetime_to_str against their snprintf reference
// (tests/reference/reference_dates.h), which decodes the fields on its own:
// every text must be identical to the byte, its length too, for random
// serials aimed at the places where a fast path goes wrong (dates_mix.h).
#include "dates_mix.h"
#include "reference_dates.h"
#include "zbudf.h"
#include "zbudf_internal.h"

#include <gtest/gtest.h>

#include "free_it.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using zbmix::hard_serial;
using zbmix::inf;
using zbmix::specials;

// Ten million random serials per text in the plain build; the sanitizer
// build checks the same kinds of input in a smaller number.
#if defined(__SANITIZE_ADDRESS__)
constexpr long random_serials = 2000000;
#else
constexpr long random_serials = 10000000;
#endif

std::string hex(double x)
{
    char text[40];
    std::snprintf(text, sizeof text, "%a", x);
    return text;
}

// Writes both texts of a serial and records a difference; false on one.
template <class Fast, class Reference>
bool agrees(double x, Fast fast, Reference reference, long& failures)
{
    char got[zb::result_size];
    char want[zb::result_size];
    std::memset(got, 'X', sizeof got);
    const std::size_t got_length = fast(x, got);
    const std::size_t want_length = reference(x, want);
    const bool same = got_length == want_length && std::strlen(got) == got_length &&
                      std::strcmp(got, want) == 0;
    if (!same && ++failures <= 10)
        ADD_FAILURE() << hex(x) << " (" << x << "): got \"" << got << "\" (" << got_length
                      << "), reference \"" << want << "\" (" << want_length << ")";
    return same;
}

template <class Fast, class Reference>
void expect_random_serials_agree(Fast fast, Reference reference, std::uint64_t seed)
{
    std::mt19937_64 g(seed);
    long failures = 0;
    for (long i = 0; i < random_serials && failures < 10; ++i)
        agrees(hard_serial(g), fast, reference, failures);
    for (double x : specials)
        agrees(x, fast, reference, failures);
    EXPECT_EQ(failures, 0);
}

TEST(DatesDifferential, DateTextOfRandomSerials)
{
    expect_random_serials_agree(zb::write_date, zbref::write_date, 20100315);
}

TEST(DatesDifferential, DateTimeTextOfRandomSerials)
{
    expect_random_serials_agree(zb::write_datetime, zbref::write_datetime, 20100517);
}

// Every value of the 16-bit year, five-digit years and the wrap to year 0
// included: the first and last day of each year from 0001 up to 65536 years
// later, through both texts.
TEST(DatesDifferential, FirstAndLastDayOfEveryYearOfTheField)
{
    long failures = 0;
    for (std::int64_t y = 1; y <= 65536 + 400 && failures < 10; ++y) {
        const std::int64_t before = y - 1;
        const std::int64_t first = before * 365 + before / 4 - before / 100 + before / 400 - 693593;
        const std::int64_t leap = (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 1 : 0;
        for (const double x : {static_cast<double>(first), static_cast<double>(first + 364 + leap)}) {
            agrees(x, zb::write_date, zbref::write_date, failures);
            agrees(x + 0.999, zb::write_datetime, zbref::write_datetime, failures);
        }
    }
    EXPECT_EQ(failures, 0);
}

// Every whole second of the day, exactly and one ulp to either side, on days
// whose counts leave few or many bits for the fraction, before and after
// 1899-12-30.
TEST(DatesDifferential, EverySecondOfTheDayAndItsNeighbours)
{
    long failures = 0;
    for (const double day : {0.0, 40252.0, -1.0, -693593.0, 2958465.0, 23242572.0}) {
        for (int s = 0; s <= 86400 && failures < 10; ++s) {
            const double fraction = s / 86400.0;
            const double x = day < 0 ? day - fraction : day + fraction;
            for (const double y : {x, std::nextafter(x, inf), std::nextafter(x, -inf)})
                agrees(y, zb::write_datetime, zbref::write_datetime, failures);
        }
    }
    EXPECT_EQ(failures, 0);
}

// The entry points are the writers in a result block: the same texts.
TEST(DatesDifferential, EntryPointsGiveTheWritersTexts)
{
    std::mt19937_64 g(1899);
    for (int i = 0; i < 20000; ++i) {
        const double x = hard_serial(g);
        char want[zb::result_size];
        zbref::write_date(x, want);
        EXPECT_EQ(take_result(ZB_date_to_str(&x)), want) << hex(x);
        zbref::write_datetime(x, want);
        EXPECT_EQ(take_result(ZB_datetime_to_str(&x)), want) << hex(x);
        if (HasFailure())
            break;
    }
}

}  // namespace
