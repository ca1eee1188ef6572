// The library's description of itself: one declaration text per SQL
// function, read by index through getudf. A text is: SQL name, entry point,
// argument types (comma separated), RETURNS, result type, and BY VALUE for
// numbers or FREE_IT for text in a result buffer. Clients parse the texts,
// so every byte of them counts, doubled blanks and lower-case words too.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <cstddef>
#include <iterator>

namespace {

constexpr const char* catalogue[] = {
    "CMPFLOAT ZB_cmpfloat DOUBLE PRECISION, DOUBLE PRECISION, INTEGER RETURNS INTEGER BY VALUE",
    "CMPINT  ZB_cmpint INTEGER, INTEGER, INTEGER RETURNS INTEGER BY VALUE",
    "CMPSTR ZB_cmpstr CSTRING(250), CSTRING(250), INTEGER RETURNS INTEGER BY VALUE",
    "IIFF ZB_iiff INTEGER, DOUBLE PRECISION, DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE",
    "IIFI ZB_iifi INTEGER, INTEGER, INTEGER RETURNS INTEGER BY VALUE",
    "IIFS ZB_iifs INTEGER, CSTRING(250), CSTRING(250) RETURNS CSTRING(250)",
    "S_UPPER ZB_s_upper cstring(250)  returns cstring(250)",
    "BEGIN_OF_PERIOD ZB_begin_of_period DOUBLE PRECISION, cstring(1) returns DOUBLE PRECISION BY VALUE",
    "END_OF_PERIOD ZB_end_of_period DOUBLE PRECISION, cstring(1) returns DOUBLE PRECISION BY VALUE",
    "STR_TO_DATE ZB_str_to_date CSTRING(12) RETURNS DOUBLE PRECISION BY VALUE",
    "DATE_TO_STR ZB_date_to_str DOUBLE PRECISION RETURNS CSTRING(12) FREE_IT",
    "NUM_TO_STR ZB_num_to_str  DOUBLE PRECISION RETURNS CSTRING(18) FREE_IT",
    "STR_TO_NUM ZB_str_to_num CSTRING(18) RETURNS DOUBLE PRECISION BY VALUE",
    "FORMAT ZB_format DOUBLE PRECISION,INTEGER,INTEGER RETURNS CSTRING(18) FREE_IT",
    "ENCODE_DATE ZB_encode_date INTEGER, INTEGER, INTEGER RETURNS DOUBLE PRECISION BY VALUE",
    "DAY_OF_WEEK ZB_day_of_week DOUBLE PRECISION RETURNS INTEGER BY VALUE",
    "DAY_ ZB_day DOUBLE PRECISION RETURNS INTEGER BY VALUE",
    "MONTH_ ZB_month DOUBLE PRECISION RETURNS INTEGER BY VALUE",
    "YEAR_ ZB_year DOUBLE PRECISION RETURNS INTEGER BY VALUE",
    "ABS ZB_abs DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE",
    "SIGN ZB_sign DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE",
    "MOD ZB_mod INTEGER,INTEGER RETURNS INTEGER BY VALUE",
    "ROUND ZB_round DOUBLE PRECISION, INTEGER RETURNS DOUBLE PRECISION BY VALUE",
    "BIT_AND ZB_bitand INTEGER,INTEGER RETURNS INTEGER BY VALUE",
    "BIT_OR ZB_bitor INTEGER,INTEGER RETURNS INTEGER BY VALUE",
    "BIT_XOR ZB_bitxor INTEGER,INTEGER RETURNS INTEGER BY VALUE",
    "BIT_NOT ZB_bitnot INTEGER RETURNS INTEGER BY VALUE",
    "SUBSTR ZB_substr CSTRING(180), INTEGER, INTEGER RETURNS CSTRING(180)",
    "INSTR ZB_instr CSTRING(180), CSTRING(180) RETURNS INTEGER BY VALUE",
    "LEN ZB_length CSTRING(180) RETURNS INTEGER BY VALUE",
    "TRIM ZB_trim CSTRING(180) RETURNS CSTRING(180)",
    "LTRIM ZB_ltrim CSTRING(180) RETURNS CSTRING(180)",
    "RTRIM ZB_rtrim CSTRING(180) RETURNS CSTRING(180)",
    "EXTERNAL_REF ZB_externalref CSTRING(180) RETURNS INTEGER BY VALUE",
    "RANGEBEGIN ZB_rangebegin INTEGER,INTEGER RETURNS INTEGER BY VALUE",
    "RANGEEND ZB_rangeend INTEGER,INTEGER RETURNS INTEGER BY VALUE",
    "CHKBIT ZB_chkbit INTEGER, INTEGER RETURNS INTEGER BY VALUE",
    "SAFEDIV ZB_safediv DOUBLE PRECISION, DOUBLE PRECISION, DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE",
    "RND ZB_round DOUBLE PRECISION, INTEGER RETURNS DOUBLE PRECISION BY VALUE",
    "ENCODE_TIME ZB_encode_time INTEGER, INTEGER, INTEGER RETURNS DOUBLE PRECISION BY VALUE",
    "NOW ZB_now RETURNS DOUBLE PRECISION BY VALUE",
    "GETTICKCOUNT ZB_gettickcount RETURNS INTEGER BY VALUE",
    "FORMATFLOAT ZB_formatfloat CSTRING(60), DOUBLE PRECISION RETURNS CSTRING(60) FREE_IT",
};

constexpr std::size_t catalogue_size = std::size(catalogue);
static_assert(catalogue_size == zb::catalogue_entries);

constexpr const char invalid_index[] = "Invalid function number";

}  // namespace

namespace zb {

const char* catalogue_text(std::uint32_t index)
{
    return index < catalogue_size ? catalogue[index] : invalid_index;
}

// Parameter 1 is 5 by convention of the catalogue's readers; parameter 2 is
// the number of entries.
std::int32_t catalogue_param(std::int32_t number)
{
    switch (number) {
    case 1:
        return 5;
    case 2:
        return static_cast<std::int32_t>(catalogue_size);
    default:
        return 0;
    }
}

}  // namespace zb

extern "C" {

// A negative SQL index arrives as a large unsigned one and falls outside.
const char* getudf(const uint32_t* index) { return zb::catalogue_text(zb::value_or_zero(index)); }

int32_t getparam(const int32_t* number) { return zb::catalogue_param(zb::value_or_zero(number)); }

}  // extern "C"
