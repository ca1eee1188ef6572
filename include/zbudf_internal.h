// Internal routines shared between the module's source files and the modules
// built on them. Nothing here is exported: the modules are built with hidden
// visibility and a version script that names only their entry points.
//
// Every routine but alloc_result (the legacy module's allocator, which only
// that module links) works on plain values and the caller's buffers only:
// no state, no allocation, no exceptions. The legacy entry points of
// zbudf.h are thin adapters over these routines, in each family's
// FAMILY_udf.cpp (arguments by address, an alloc_result block for text
// results); the external routines of src/udr/ call the same routines.
//
// The sections run from the lowest layer up, each naming the file that
// defines it: a routine uses only those of its own section and the ones
// above it.
#ifndef ZBUDF_INTERNAL_H
#define ZBUDF_INTERNAL_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zb {

// ---- Result buffers: src/module/result_buffer.cpp ------------------------

// Size of every FREE_IT result: at most 255 bytes of text and the NUL.
inline constexpr std::size_t result_size = 256;
inline constexpr std::int32_t longest_text = static_cast<std::int32_t>(result_size) - 1;

// One block of result_size bytes from ib_util_malloc, owned by the server
// once returned to it; nullptr when the allocator yields no block.
char* alloc_result();

// ---- Digits and asterisks of the text writers ----------------------------
// Inline: the date and number writers go through them for every field.

// 10^k; requires 0 <= k <= 19 (every power of ten below 2^64).
inline std::uint64_t power_of_ten(std::int32_t k)
{
    static constexpr std::uint64_t powers[20] = {
        1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL,
        1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL,
        100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
        1000000000000000000ULL, 10000000000000000000ULL};
    return powers[k];
}

// Number of decimal digits of v (1 for 0).
inline std::size_t digit_count(std::uint64_t v)
{
    // v | 1 has as many digits as v (powers of ten are even) and at least
    // one; bits * 1233 / 4096 (log10 of 2) is the count or one below it,
    // at most 19.
    const std::uint64_t w = v | 1;
    const int bits = 64 - std::countl_zero(w);
    const int guess = (bits * 1233) >> 12;
    return static_cast<std::size_t>(guess + (w >= power_of_ten(guess) ? 1 : 0));
}

// Writes the two digits of v < 100 at p, from a table of "00" to "99";
// returns p + 2.
inline char* put_pair(char* p, unsigned v)
{
    static constexpr char pairs[201] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    p[0] = pairs[2 * v];
    p[1] = pairs[2 * v + 1];
    return p + 2;
}

// Writes exactly `count` digits of v < 10^count, zeros first, ending just
// before `end`.
inline void put_digits(std::uint64_t v, char* end, std::size_t count)
{
    char* p = end;
    for (; count >= 2; count -= 2) {
        p -= 2;
        put_pair(p, static_cast<unsigned>(v % 100));
        v /= 100;
    }
    if (count != 0)
        p[-1] = static_cast<char>('0' + v);
}

// Writes the ten asterisks and the NUL that answer a text that cannot fit
// its result; returns 10.
inline std::size_t write_overflow(char* out)
{
    static constexpr char asterisks[] = "**********";
    std::memcpy(out, asterisks, sizeof asterisks);
    return sizeof asterisks - 1;
}

// ---- Characters ----------------------------------------------------------
// How the bytes of a NUL-terminated text divide into characters. In byte
// text every byte is a character: the legacy module's text, and the external
// routines' text in every character set but UTF8. In UTF-8 text a character
// is a well-formed UTF-8 sequence of 1 to 4 bytes (no overlong form, no
// surrogate, nothing above U+10FFFF), and a byte that begins none is a
// character of its own. So any bytes divide into characters of at most 4
// bytes, and a routine that keeps whole characters never splits a
// well-formed one. Inline: the text routines walk every text through them.

enum class Encoding { bytes, utf8 };

// Bytes of the character that begins at p, 1 to 4 (1 at the NUL). Reads no
// byte past the text's NUL, which is never a continuation byte.
inline std::size_t character_size(const char* p, Encoding encoding)
{
    const auto byte = [p](int i) { return static_cast<unsigned char>(p[i]); };
    const unsigned lead = byte(0);
    if (encoding == Encoding::bytes || lead < 0xC2 || lead > 0xF4) return 1;
    // The second byte's range is narrower after E0, ED, F0 and F4, which
    // would otherwise begin overlong forms, surrogates or code points above
    // U+10FFFF.
    const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    const auto follows = [](unsigned b) { return (b & 0xC0) == 0x80; };
    if (byte(1) < low || byte(1) > high) return 1;
    if (lead < 0xE0) return 2;
    if (!follows(byte(2))) return 1;
    if (lead < 0xF0) return 3;
    return follows(byte(3)) ? 4 : 1;
}

// character_size in UTF-8 with direct paths for the commonest characters:
// ASCII, and two bytes led by C2..DF (Latin, Greek, Cyrillic, ...), which
// the general rule also takes exactly when the second byte is a
// continuation byte; anything else goes through character_size. The same
// answer for any bytes.
inline std::size_t utf8_character_size(const char* p)
{
    const auto lead = static_cast<unsigned char>(p[0]);
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80 ? 2 : 1;
    return character_size(p, Encoding::utf8);
}

// Characters of the `length` bytes at `text`, which end at its NUL, in
// UTF-8. Sixteen bytes at a time where each continuation byte among them
// follows a C2..DF and each C2..DF is followed by one: their characters are
// the bytes that are no continuation bytes. From the first sixteen that
// hold anything else on (a longer character, a stray byte), character by
// character by the general rule. The
// same count for any bytes. Each sixteen bytes are checked against the
// sixteen that begin one byte earlier, whose bytes stand before them.
inline std::size_t utf8_count(const char* text, std::size_t length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    std::size_t n = 0;
#if defined(__GNUC__)
    const auto leads_two = [](unsigned b) { return b - 0xC2u <= 0xDFu - 0xC2u; };
    if (length > 16 && (p[0] < 0x80 || leads_two(p[0]))) {
        using Bytes = unsigned char __attribute__((vector_size(16)));
        std::size_t continuations = 0;
        i = 1;
        while (i + 16 <= length) {
            Bytes v;
            Bytes before;
            std::memcpy(&v, p + i, sizeof v);
            std::memcpy(&before, p + i - 1, sizeof before);
            const auto continuation = (v & 0xC0) == 0x80;
            const auto lead = (before >= 0xC2) & (before <= 0xDF);
            // A continuation byte that follows no C2..DF, or a C2..DF that
            // no continuation byte follows. Any other byte (ASCII, C0, C1,
            // E0..FF) that no continuation byte follows is a character of
            // its own by the general rule too; one that ends the checked
            // bytes is walked again below.
            const auto other = continuation ^ lead;
            std::uint64_t halves[2];
            std::memcpy(halves, &other, sizeof halves);
            if ((halves[0] | halves[1]) != 0) break;
            // Each continuation byte is FF: the sum of its low bits, at most
            // 16, in the top byte of the product.
            std::memcpy(halves, &continuation, sizeof halves);
            constexpr std::uint64_t low_bits = 0x0101010101010101ULL;
            continuations += static_cast<std::size_t>(
                (((halves[0] & low_bits) + (halves[1] & low_bits)) * low_bits) >> 56);
            i += 16;
        }
        n = i - continuations;
        // A last byte of C0..FF may begin a character that the bytes after
        // it continue: it is walked again below.
        if (p[i - 1] >= 0xC0) {
            --i;
            --n;
        }
    }
#endif
    for (; i < length; ++n) i += utf8_character_size(text + i);
    return n;
}

// Characters before the NUL.
inline std::size_t character_count(const char* text, Encoding encoding)
{
    const std::size_t length = std::strlen(text);
    return encoding == Encoding::bytes ? length : utf8_count(text, length);
}

// The address `count` characters into the text; requires count <=
// character_count(text, encoding).
inline char* skip_characters(char* text, std::size_t count, Encoding encoding)
{
    if (encoding == Encoding::bytes) return text + count;
    for (; count > 0; --count) text += utf8_character_size(text);
    return text;
}

// A text of `length` bytes (NUL-terminated there) held to `declared`
// characters as a text result is held to its declared length: the bytes of
// its first `declared` characters when everything beyond them is blanks,
// and 0 with `characters` set to its length in characters otherwise. A
// text of no more bytes than `declared` is kept whole, whatever its bytes;
// a longer one is counted, and walked only where it has more characters.
struct HeldText {
    bool fits;
    std::size_t kept;        // bytes, when it fits
    std::size_t characters;  // when it does not fit
};

inline HeldText hold_to_length(const char* text, std::size_t length, std::size_t declared,
                           Encoding encoding)
{
    if (length <= declared) return {true, length, 0};
    std::size_t characters = length;
    std::size_t kept = declared;
    if (encoding == Encoding::utf8) {
        characters = utf8_count(text, length);
        if (characters <= declared) return {true, length, 0};
        // Each step ends on a character before the NUL at `length`.
        kept = 0;
        for (std::size_t k = 0; k < declared; ++k) kept += utf8_character_size(text + kept);
    }
    for (std::size_t i = kept; i < length; ++i)
        if (text[i] != ' ') return {false, 0, characters};
    return {true, kept, 0};
}

// ---- Calendar core: src/calendar/calendar_core.cpp -----------------------
// A serial date is a double: the whole part counts days from 1899-12-30
// (0.0), the fraction is the time of day. A day number is the serial date
// truncated toward zero plus 693594: day 1 is 0001-01-01.

// Calendar fields (year, month, day, hour, minute, second, millisecond).
using field = std::uint16_t;

// The serial truncated toward zero; -2147483648 for NaN and for serials whose
// truncation does not fit 32 bits.
std::int32_t whole_days_of(double serial);
std::int32_t day_number_of(double serial);
// Truncating division; both results cut to 16 bits. Requires divisor > 0.
void div_mod(std::int32_t dividend, field divisor, field& quotient, field& remainder);
bool is_leap_year(field year);
// Requires 1 <= month <= 12.
field days_in_month(field year, field month);
void decode_date(double serial, field& year, field& month, field& day);
void decode_time(double serial, field& hour, field& minute, field& second, field& msec);
// 0.0 for a date outside 0001-01-01 .. 9999-12-31 or not in the calendar.
double encode_date(field year, field month, field day);
double encode_time(field hour, field minute, field second);
// 1 = Sunday .. 7 = Saturday for day numbers above 0.
std::int32_t day_of_week(double serial);
// Monday = 1 .. Sunday = 7; 0 for day numbers of 0 or less.
std::int32_t weekday_from_monday(double serial);

// ---- Date functions of SQL: src/calendar/dates.cpp -----------------------
// INTEGER fields enter the calendar as their low 16 bits.

double encode_date_of(std::int32_t year, std::int32_t month, std::int32_t day);
double encode_time_of(std::int32_t hour, std::int32_t minute, std::int32_t second);
// Current local date and time, whole seconds; 0.0 when the clock cannot be read.
double now_local();
// Fields of a serial date; 0 where it is no date.
std::int32_t day_of(double serial);
std::int32_t month_of(double serial);
std::int32_t year_of(double serial);
// day.month.year into out (result_size bytes): at most 11 bytes and the NUL.
// Returns the text's length.
std::size_t write_date(double serial, char* out);
// day.month.year hour:minute:second into out (result_size bytes): at most 35
// bytes and the NUL. Returns the text's length.
std::size_t write_datetime(double serial, char* out);
// day.month.year text to a serial date. Reads the text in place and
// overwrites its points with NUL.
double parse_date(char* text);
// UTC seconds since 1970-01-01 modulo 2^32, read as signed.
std::int32_t tick_count();

// ---- Period boundaries: src/calendar/periods.cpp -------------------------

// The periods under the codes SQL passes for them. A Period holds any 32-bit
// code; one outside these selects the date part of the serial.
enum class Period : std::int32_t {
    value = 1,              // the serial itself
    pentad = 2,             // days 1-5, 6-10, ..., 21-25, 26 to the month's end
    month = 3,
    quarter = 4,
    year = 5,
    five_years = 6,         // from a year divisible by 5
    twenty_five_years = 7,  // from a year divisible by 25
    everything = 8,         // -5.0 to 99999999.0 for every serial
    week = 9,               // Monday to Sunday
};

// Bounds outside 0001-01-01 .. 9999-12-31 are 0.0.
double first_day(double serial, Period period);
double last_day(double serial, Period period);
// The period of a letter text by its first byte: D value, M month, Q quarter,
// Y year, W week (capitals only); every other byte, the NUL of an empty text
// included, everything.
Period period_code_of_letter(const char* letter);
// The bounds of a whole day count under a code as SQL passes it.
std::int32_t range_begin(std::int32_t day, std::int32_t code);
std::int32_t range_end(std::int32_t day, std::int32_t code);

// ---- Rounding and arithmetic: src/numbers/rounding.cpp -------------------

// x rounded to n decimals through its decimal text; an exact half goes away
// from zero, negative n rounds to a whole number. Gives x itself for
// infinities and NaN, and wherever |x| * 10^n >= 2^53 (no digit is left to
// round there).
double round_by_text(double x, std::int32_t n);
double absolute(double x);
// 1, -1, or 0 for either zero; NaN gives -1.
double sign_of(double x);
// Remainder with the sign of the dividend; remainder_of(a, 0) = a and
// remainder_of(a, -1) = 0, so that a = b * q + r always holds.
std::int32_t remainder_of(std::int32_t dividend, std::int32_t divisor);
// a / b, or the fallback when -1e-50 < b < 1e-50.
double safe_divide(double numerator, double denominator, double fallback);

// ---- Number text: src/numbers/numtext.cpp --------------------------------
// The text writers here and in mask.cpp take out of result_size bytes, write
// a NUL-terminated text of at most 255 bytes and return its length. A text
// that cannot fit is answered with ten asterisks.

std::size_t write_num_to_str(double x, char* out);
std::size_t write_format(double x, std::int32_t width, std::int32_t decimals, char* out);
// The longest leading number of a text; 0.0 when there is none.
double number_of_text(const char* text);

// ---- Mask formatting: src/numbers/mask.cpp -------------------------------

// The mask's separators and one-character zero text are characters of its
// encoding.
std::size_t write_formatfloat(const char* mask, double x, char* out,
                              Encoding encoding = Encoding::bytes);

// ---- Text: src/text/text.cpp ---------------------------------------------
// NUL-terminated texts, in bytes or in UTF-8 (see Characters); a blank is the
// byte 0x20 only, the same character in both. Lengths and positions count
// characters. The routines returning char* work in place and return an
// address inside their argument; none splits a character.

// A text of exactly one blank counts as empty.
std::int32_t text_length(const char* text, Encoding encoding = Encoding::bytes);
char* trim_left(char* text);
char* trim_right(char* text);
char* trim_both(char* text);
char* substring(char* text, std::int32_t start, std::int32_t length,
                Encoding encoding = Encoding::bytes);
// 1 for an empty pattern, 0 when it does not occur. In UTF-8 the pattern
// must begin and end on characters of the text.
std::int32_t position_of(const char* text, const char* pattern,
                         Encoding encoding = Encoding::bytes);
// Latin a..z and the Cyrillic letters of Windows-1251 to their capitals, in
// place; in UTF-8 the same letters as Unicode characters, every other
// character unchanged.
char* upper_1251(char* text, Encoding encoding = Encoding::bytes);
std::int32_t external_ref(const char* text);

// ---- Comparisons and choices: src/logic/compare.cpp ----------------------

// 1 when a and b stand in the relation of the operator code, else 0.
std::int32_t compare_int(std::int32_t a, std::int32_t b, std::int32_t code);
std::int32_t compare_float(double a, double b, std::int32_t code);
// Bytes order as signed 8-bit values; UTF-8 characters by code point.
std::int32_t compare_text(const char* a, const char* b, std::int32_t code,
                          Encoding encoding = Encoding::bytes);
// An inline-if takes its first value when the condition is not 0.
inline bool chooses_first(std::int32_t condition) { return condition != 0; }

// ---- Bits: src/logic/bits.cpp --------------------------------------------

std::int32_t bit_and(std::int32_t a, std::int32_t b);
std::int32_t bit_or(std::int32_t a, std::int32_t b);
std::int32_t bit_xor(std::int32_t a, std::int32_t b);
std::int32_t bit_not(std::int32_t a);
// 1 when bit (n mod 32) of a is set.
std::int32_t check_bit(std::int32_t a, std::int32_t n);

// ---- Catalogue: src/module/catalogue.cpp ---------------------------------

// The declaration text of an entry (zbudf_catalogue.h), or "Invalid
// function number".
const char* catalogue_text(std::uint32_t index);
std::int32_t catalogue_param(std::int32_t number);

// ---- Legacy arguments ----------------------------------------------------
// A legacy declaration that marks an argument NULL passes a null pointer for
// SQL NULL; the entry points read it as the value the server passes for NULL
// otherwise.

template <class T>
T value_or_zero(const T* p)
{
    return p != nullptr ? *p : T{};
}
inline const char* text_or_empty(const char* p) { return p != nullptr ? p : ""; }

}  // namespace zb

#endif  // ZBUDF_INTERNAL_H
