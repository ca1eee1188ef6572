/*
 * zbUdf: user-defined functions for the Firebird server.
 *
 * Every name below is an entry point of the shared module zbUdf.so, exported
 * with C linkage and nothing else. The server passes every SQL argument by
 * address: INTEGER as const int32_t*, DOUBLE PRECISION as const double*,
 * CSTRING(n) as a NUL-terminated byte string in a writable buffer it owns.
 * Only ZB_begindate and ZB_enddate take their arguments by value.
 *
 * Results come back in one of five forms: an integer by value, a double by
 * value, the address of text inside one of the function's own string
 * arguments, the address of constant text (getudf), or a 256-byte buffer
 * from ib_util_malloc that the server frees (declared FREE_IT). A FREE_IT
 * entry point returns a null pointer when ib_util_malloc yields no block.
 */
#ifndef ZBUDF_H
#define ZBUDF_H

#include <stdint.h>

#if defined(__GNUC__)
#define ZB_API __attribute__((visibility("default")))
#else
#define ZB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* BIT_AND, BIT_OR, BIT_XOR, BIT_NOT, CHKBIT: src/logic/bits.cpp. */
ZB_API int32_t ZB_bitand(const int32_t* a, const int32_t* b);
ZB_API int32_t ZB_bitor(const int32_t* a, const int32_t* b);
ZB_API int32_t ZB_bitxor(const int32_t* a, const int32_t* b);
ZB_API int32_t ZB_bitnot(const int32_t* a);
ZB_API int32_t ZB_chkbit(const int32_t* a, const int32_t* bit);

/* Comparisons under an operator code (CMPINT, CMPFLOAT, CMPSTR) and inline-if
 * choices (IIFI, IIFF, IIFS): src/logic/compare.cpp. */
ZB_API int32_t ZB_cmpint(const int32_t* a, const int32_t* b, const int32_t* op);
ZB_API int32_t ZB_cmpfloat(const double* a, const double* b, const int32_t* op);
ZB_API int32_t ZB_cmpstr(const char* a, const char* b, const int32_t* op);
ZB_API int32_t ZB_iifi(const int32_t* cond, const int32_t* x, const int32_t* y);
ZB_API double ZB_iiff(const int32_t* cond, const double* x, const double* y);
ZB_API char* ZB_iifs(const int32_t* cond, char* x, char* y);

/* Text functions LEN, TRIM, LTRIM, RTRIM, SUBSTR, INSTR, S_UPPER, EXTERNAL_REF:
 * src/text/text.cpp. Those returning char* return an address inside the
 * argument. */
ZB_API int32_t ZB_length(const char* text);
ZB_API char* ZB_trim(char* text);
ZB_API char* ZB_ltrim(char* text);
ZB_API char* ZB_rtrim(char* text);
ZB_API char* ZB_substr(char* text, const int32_t* start, const int32_t* length);
ZB_API int32_t ZB_instr(const char* text, const char* pattern);
ZB_API char* ZB_s_upper(char* text);
ZB_API int32_t ZB_externalref(const char* text);

/* Arithmetic ABS, SIGN, MOD, SAFEDIV and rounding ROUND and RND:
 * src/numbers/rounding.cpp. */
ZB_API double ZB_abs(const double* value);
ZB_API double ZB_sign(const double* value);
ZB_API int32_t ZB_mod(const int32_t* dividend, const int32_t* divisor);
ZB_API double ZB_safediv(const double* numerator, const double* denominator,
                         const double* fallback);
ZB_API double ZB_round(const double* value, const int32_t* decimals);

/* Fixed numeric text NUM_TO_STR, STR_TO_NUM, FORMAT (FREE_IT results):
 * src/numbers/numtext.cpp. */
ZB_API char* ZB_num_to_str(const double* value);
ZB_API double ZB_str_to_num(const char* text);
ZB_API char* ZB_format(const double* value, const int32_t* width, const int32_t* decimals);

/* Mask formatting FORMATFLOAT (FREE_IT result), mask first:
 * src/numbers/mask.cpp. */
ZB_API char* ZB_formatfloat(const char* mask, const double* value);

/* Date functions on serial dates (days since 1899-12-30, fraction = time of
 * day): ENCODE_DATE, ENCODE_TIME, NOW, DAY_, MONTH_, YEAR_, DAY_OF_WEEK,
 * DATE_TO_STR, STR_TO_DATE, GETTICKCOUNT: src/calendar/dates.cpp. */
ZB_API double ZB_encode_date(const int32_t* year, const int32_t* month, const int32_t* day);
ZB_API double ZB_encode_time(const int32_t* hour, const int32_t* minute, const int32_t* second);
ZB_API double ZB_now(void);
ZB_API int32_t ZB_day(const double* serial);
ZB_API int32_t ZB_month(const double* serial);
ZB_API int32_t ZB_year(const double* serial);
ZB_API int32_t ZB_day_of_week(const double* serial);
ZB_API char* ZB_date_to_str(const double* serial);
ZB_API char* ZB_datetime_to_str(const double* serial);
ZB_API double ZB_str_to_date(char* text);
ZB_API int32_t ZB_gettickcount(void);

/* Period boundaries BEGIN_OF_PERIOD, END_OF_PERIOD, RANGEBEGIN, RANGEEND:
 * src/calendar/periods.cpp. ZB_begindate and ZB_enddate take their arguments
 * by value. */
ZB_API double ZB_begindate(double serial, int32_t code);
ZB_API double ZB_enddate(double serial, int32_t code);
ZB_API double ZB_begin_of_period(const double* serial, const char* letter);
ZB_API double ZB_end_of_period(const double* serial, const char* letter);
ZB_API int32_t ZB_rangebegin(const int32_t* day, const int32_t* code);
ZB_API int32_t ZB_rangeend(const int32_t* day, const int32_t* code);

/* Catalogue of declaration texts: src/module/catalogue.cpp. */
ZB_API const char* getudf(const uint32_t* index);
ZB_API int32_t getparam(const int32_t* number);

/* Placeholders, with no catalogue entry and no work:
 * src/module/placeholders.cpp. */
ZB_API int32_t ZB_log(const void* a, const void* b);
ZB_API void* ZB_dump(void* p);
ZB_API int32_t ZB_rand(void);
ZB_API int32_t ZB_timer(void);

#ifdef __cplusplus
}
#endif

#endif /* ZBUDF_H */
