// The catalogue of declaration texts (getudf, getparam), reached through the
// public header as the server reaches it.
#include "zbudf.h"
#include "zbudf_catalogue.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Copying into a std::string makes the checks compare characters, not addresses; it also needs a
// non-null result, even for an index out of range.
std::string udf(uint32_t i) { return getudf(&i); }

constexpr auto entries = static_cast<uint32_t>(zb::catalogue::entries);

TEST(Catalogue, TextsAtTheEndsAndOutside)
{
    EXPECT_EQ(udf(0),
              "CMPFLOAT ZB_cmpfloat DOUBLE PRECISION, DOUBLE PRECISION, INTEGER RETURNS INTEGER "
              "BY VALUE");
    EXPECT_EQ(udf(entries - 1),
              "FORMATFLOAT ZB_formatfloat CSTRING(60), DOUBLE PRECISION RETURNS CSTRING(60) "
              "FREE_IT");
    EXPECT_EQ(udf(entries), "Invalid function number");
    // As unsigned, -1 is 4294967295, so a bounds check done on signed values would let it through
    // as below the count.
    EXPECT_EQ(udf(static_cast<uint32_t>(-1)), "Invalid function number");
    EXPECT_EQ(udf(UINT32_MAX / 2), "Invalid function number");
}

TEST(Catalogue, KeepsItsExactBytes)
{
    // Doubled blanks and lower-case words are part of the published texts.
    EXPECT_EQ(udf(1), "CMPINT  ZB_cmpint INTEGER, INTEGER, INTEGER RETURNS INTEGER BY VALUE");
    EXPECT_EQ(udf(6), "S_UPPER ZB_s_upper cstring(250)  returns cstring(250)");
    EXPECT_EQ(udf(11), "NUM_TO_STR ZB_num_to_str  DOUBLE PRECISION RETURNS CSTRING(18) FREE_IT");
    EXPECT_EQ(udf(13), "FORMAT ZB_format DOUBLE PRECISION,INTEGER,INTEGER RETURNS CSTRING(18) FREE_IT");
    EXPECT_EQ(udf(40), "NOW ZB_now RETURNS DOUBLE PRECISION BY VALUE");
}

TEST(Catalogue, RoundAndRndShareOneEntryPoint)
{
    EXPECT_EQ(udf(22).substr(0, 15), "ROUND ZB_round ");
    EXPECT_EQ(udf(38).substr(0, 13), "RND ZB_round ");
    // Skipping "ROUND " (6 characters) and "RND " (4) leaves both texts starting at ZB_round, so
    // parameters and return clause must match too.
    EXPECT_EQ(udf(22).substr(6), udf(38).substr(4));
}

TEST(Catalogue, AddressesAreStableAndTextsConstant)
{
    // Runs two past the last valid index, so the error text has to keep its address as well.
    for (uint32_t i = 0; i <= entries + 1; ++i) {
        const char* first = getudf(&i);
        // Copied before the second call, so a change that call makes to the same storage shows up
        // as a content mismatch below.
        std::string copy = first;
        const char* second = getudf(&i);
        EXPECT_EQ(first, second) << i;
        EXPECT_EQ(copy, second) << i;
    }
}

TEST(Catalogue, Parameters)
{
    struct Case { int32_t n, expected; };
    // Selector 2 must follow the catalogue's size, 1 gives the fixed value 5, and the other
    // selectors tried, negative ones included, give 0.
    for (Case c : {Case{2, static_cast<int32_t>(entries)}, {1, 5}, {0, 0}, {3, 0}, {-1, 0},
                   {INT_MIN, 0}, {INT_MAX, 0}})
        EXPECT_EQ(getparam(&c.n), c.expected) << c.n;
}

}  // namespace
