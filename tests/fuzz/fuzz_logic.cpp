// Fuzz target: the integer and double entry points without text (bit
// operations, CMPINT, CMPFLOAT, IIFI, IIFF), the catalogue (getudf,
// getparam), the clock and the placeholders kept for old declarations.
#include "fuzz_support.h"
#include "zbudf.h"
#include "zbudf_catalogue.h"

namespace {

using zbfuzz::Args;
using zbfuzz::check;
using zbfuzz::Nullable;
using zbfuzz::show;

// The operations are checked against each other through identities, so no expected value is
// computed here. With x = 6 and y = 3, AND gives 2, OR 7 and XOR 5; then 2 | 5 must be 7 again and
// 2 & 5 must be 0.
void bits(Args& a)
{
    const std::int32_t x = a.integer();
    const std::int32_t y = a.integer();
    const std::int32_t n = a.integer();
    const std::int32_t both = ZB_bitand(&x, &y);
    const std::int32_t either = ZB_bitor(&x, &y);
    const std::int32_t one = ZB_bitxor(&x, &y);
    const std::int32_t nx = ZB_bitnot(&x);
    const std::string d = std::to_string(x) + " " + std::to_string(y);
    check(ZB_bitnot(&nx) == x && ZB_bitand(&x, &nx) == 0, "BIT_NOT", d);
    check(ZB_bitor(&both, &one) == either && ZB_bitand(&both, &one) == 0, "BIT_AND/OR/XOR", d);
    const std::int32_t bit = ZB_chkbit(&x, &n);
    check(bit == 0 || bit == 1, "CHKBIT not 0 or 1", d);
    // The bit lies in x exactly when clearing it with BIT_AND changes x.
    const std::int32_t mask = static_cast<std::int32_t>(~(1u << (static_cast<std::uint32_t>(n) & 31u)));
    // The mask takes n modulo 32, so negative and large bit numbers are covered too: n = 33 means
    // bit 1. For x = 6 the mask ~2 leaves 4, which differs from 6, so CHKBIT must have answered 1.
    check((ZB_bitand(&x, &mask) != x) == (bit == 1), "CHKBIT", d + " " + std::to_string(n));
}

// Runs one pair through every code from 0 to 8 and compares the answers with each other, then with
// the C++ operators. The codes add up from 1 for <, 2 for = and 4 for >, so 3 is <=, 5 is <> and 6
// is >=.
template <typename T, typename F>
void relations(const T& x, const T& y, F cmp, const std::string& d)
{
    std::int32_t r[9];
    for (std::int32_t code = 0; code < 9; ++code) r[code] = cmp(&x, &y, &code);
    // Unordered pairs (a NaN) satisfy only <> and "always".
    if (r[1] + r[2] + r[4] == 0) {
        // A comparison that wrongly answers 0 to all three basic codes for an ordered pair also
        // lands here; the last check of this function catches it.
        check(r[3] == 0 && r[6] == 0 && r[5] == 1, "unordered relations", d);
    } else {
        check(r[1] + r[2] + r[4] == 1, "not exactly one of <, =, >", d);
        // For 2 and 5, r[1] is 1 and r[2] and r[4] are 0, so code 3 must give 1, code 6 must give
        // 0 and code 5 must give 1.
        check(r[3] == (r[1] | r[2]) && r[6] == (r[4] | r[2]) && r[5] == 1 - r[2], "codes disagree", d);
    }
    check(r[7] == 1 && r[0] == 0 && r[8] == 0, "codes 0, 7, 8", d);
    std::int32_t lt = 1;
    std::int32_t gt = 4;
    // Swapping the operands turns < into >. This holds for a NaN as well, where both sides are 0.
    check(cmp(&x, &y, &lt) == cmp(&y, &x, &gt), "not antisymmetric", d);
    check(r[1] == (x < y) && r[2] == (x == y) && r[4] == (x > y), "relation differs from the values'", d);
}

void comparisons(Args& a)
{
    const std::int32_t i = a.integer();
    // The flag reuses the first value, because two separately drawn integers would seldom be equal
    // and code 2 would hardly ever be true.
    const std::int32_t j = a.flag() ? i : a.integer();
    relations(i, j, ZB_cmpint, "CMPINT " + std::to_string(i) + " " + std::to_string(j));
    const double x = a.real();
    const double y = a.flag() ? x : a.real();
    relations(x, y, ZB_cmpfloat, "CMPFLOAT " + show(x) + " " + show(y));
    std::int32_t odd = a.integer();
    // -1 means no expectation here, as relations() has already covered codes 0 to 8. Code 7 must
    // give 1, and a code outside that range, such as 9 or -1, must give 0.
    const std::int32_t expected = odd == 7 ? 1 : (odd >= 0 && odd < 9) ? -1 : 0;
    const std::int32_t got = ZB_cmpint(&i, &j, &odd);
    if (expected >= 0) check(got == expected, "CMPINT code outside 1..6", std::to_string(odd));
}

void choices(Args& a)
{
    const std::int32_t cond = a.integer();
    const std::int32_t x = a.integer();
    const std::int32_t y = a.integer();
    check(ZB_iifi(&cond, &x, &y) == (cond != 0 ? x : y), "IIFI", std::to_string(cond));
    const double u = a.real();
    const double v = a.real();
    const double r = ZB_iiff(&cond, &u, &v);
    const double want = cond != 0 ? u : v;
    // Comparing bytes lets a NaN match itself and tells -0.0 from 0.0; == would do neither.
    check(std::memcmp(&r, &want, sizeof r) == 0, "IIFF does not return its argument's bits", show(want));
}

void catalogue(Args& a)
{
    const std::int32_t n = a.integer();
    const std::int32_t p = getparam(&n);
    constexpr auto entries = static_cast<std::int32_t>(zb::catalogue::entries);
    check(p == (n == 1 ? 5 : n == 2 ? entries : 0), "getparam", std::to_string(n));
    // Either any 32-bit value, where a negative one wraps to a large index (-1 becomes
    // 4294967295), or a small index from 0 to 47.
    const auto index = static_cast<std::uint32_t>(a.flag() ? a.integer() : a.byte() % 48);
    const char* text = getudf(&index);
    check(text != nullptr, "getudf returned null");
    const std::size_t length = std::strlen(text);
    check(length > 0 && length < 256, "getudf text length");
    // The valid indexes end at entries - 1; entries itself must already give the error text.
    if (index < zb::catalogue::entries) {
        check(std::strstr(text, " RETURNS ") != nullptr || std::strstr(text, " returns ") != nullptr,
              "getudf entry without RETURNS", text);
    } else {
        check(std::strcmp(text, "Invalid function number") == 0, "getudf beyond the catalogue", text);
    }
}

void clock_and_placeholders(Args& a)
{
    const double now = ZB_now();
    // Both bounds are strict, and a NaN fails them too.
    check(now > 40000.0 && now < 2958466.0, "NOW", show(now));
    (void)ZB_gettickcount();
    int local = a.integer();
    // ZB_dump must hand back the very address it was given, not merely an equal value.
    check(ZB_dump(&local) == &local && ZB_log(&local, &local) == 0 && ZB_rand() == 2 && ZB_timer() == 0,
          "placeholders");
}

// Null addresses for any argument: every entry point answers as for the
// zero value (0, 0.0).
void null_arguments(Args& a)
{
    const unsigned m = a.null_mask();
    // Bit i of the mask makes the argument in position i null: m = 5 nulls the first and the
    // third. Each value below is therefore tied to the position it is passed in.
    const auto is_null = [m](unsigned i) { return ((m >> i) & 1u) != 0; };
    const Nullable<std::int32_t> x{a.integer(), is_null(0)};
    const Nullable<std::int32_t> y{a.integer(), is_null(1)};
    const std::int32_t code_value = a.flag() ? a.integer() : static_cast<std::int32_t>(a.byte() % 9);
    const Nullable<std::int32_t> code{code_value, is_null(2)};
    const Nullable<double> u{a.real(), is_null(1)};
    const Nullable<double> v{a.real(), is_null(2)};
    // The same number as u but nulled by bit 0, so that CMPFLOAT's two operands can be null
    // independently. With neither null, it compares equal values unless the number is a NaN.
    const Nullable<double> f{u.value, is_null(0)};
    const std::string d = std::to_string(x.value) + " " + std::to_string(y.value) + " mask " + std::to_string(m & 7u);
    check(ZB_bitand(x.null(), y.null()) == ZB_bitand(x.zeroed(), y.zeroed()), "BIT_AND with a null", d);
    check(ZB_bitor(x.null(), y.null()) == ZB_bitor(x.zeroed(), y.zeroed()), "BIT_OR with a null", d);
    check(ZB_bitxor(x.null(), y.null()) == ZB_bitxor(x.zeroed(), y.zeroed()), "BIT_XOR with a null", d);
    check(ZB_bitnot(x.null()) == ZB_bitnot(x.zeroed()), "BIT_NOT with a null", d);
    check(ZB_chkbit(x.null(), y.null()) == ZB_chkbit(x.zeroed(), y.zeroed()), "CHKBIT with a null", d);
    check(ZB_cmpint(x.null(), y.null(), code.null()) == ZB_cmpint(x.zeroed(), y.zeroed(), code.zeroed()),
          "CMPINT with a null", d);
    check(ZB_cmpfloat(f.null(), u.null(), code.null()) == ZB_cmpfloat(f.zeroed(), u.zeroed(), code.zeroed()),
          "CMPFLOAT with a null", d);
    // The comparison code serves as the third argument here, since it is already tied to bit 2.
    check(ZB_iifi(x.null(), y.null(), code.null()) == ZB_iifi(x.zeroed(), y.zeroed(), code.zeroed()),
          "IIFI with a null", d);
    // Compared by bits, because a chosen NaN would not equal itself under ==.
    check(zbfuzz::same_bits(ZB_iiff(x.null(), u.null(), v.null()), ZB_iiff(x.zeroed(), u.zeroed(), v.zeroed())),
          "IIFF with a null", d);
    const Nullable<std::uint32_t> index{static_cast<std::uint32_t>(a.byte() % 48), is_null(0)};
    check(std::strcmp(getudf(index.null()), getudf(index.zeroed())) == 0, "getudf of a null index", d);
    check(getparam(x.null()) == getparam(x.zeroed()), "getparam of a null number", d);
}

}  // namespace

// A check function runs only if it is listed in this table, and repeating it raises its share:
// bits holds five of the 18 slots, clock_and_placeholders one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Weighted by how much each family has to explore.
    static constexpr zbfuzz::Call calls[] = {
        bits, bits, bits, bits, bits,
        comparisons, comparisons, comparisons, comparisons, comparisons,
        choices, choices, choices,
        catalogue, catalogue,
        clock_and_placeholders,
        null_arguments, null_arguments,
    };
    return zbfuzz::run_calls(data, size, calls);
}
