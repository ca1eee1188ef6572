// The legacy arguments of zbudf_internal.h at every entry point at once. A
// legacy declaration whose argument is marked NULL passes a null pointer for
// SQL NULL. Every entry point must read it as the value the server passes
// for NULL otherwise (0, 0.0, the empty text), and the functions whose text
// result is an address inside that argument answer SQL NULL (a null pointer).
//
// Each row calls an entry point once per pointer argument with that argument
// null, and compares with the call where it holds its zero value.
#include "free_it.h"
#include "zbudf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int max_args = 3;

// The arguments of one call: slot i holds its value, or its zero value, and
// is passed by address or as a null pointer.
class Args {
public:
    Args(int null_at, int zero_at) : null_at_(null_at), zero_at_(zero_at) {}

    const int32_t* i(int k, int32_t v) { return number(k, v, ints_[static_cast<std::size_t>(k)]); }
    const double* d(int k, double v) { return number(k, v, doubles_[static_cast<std::size_t>(k)]); }
    const uint32_t* u(int k, uint32_t v) { return number(k, v, uints_[static_cast<std::size_t>(k)]); }

    // A writable text buffer of 256 bytes, as the server hands one over.
    char* t(int k, const char* v)
    {
        auto& buffer = texts_[static_cast<std::size_t>(k)];
        buffer.assign(256, '\0');
        if (k != zero_at_)
            std::strncpy(buffer.data(), v, buffer.size() - 1);
        return k == null_at_ ? nullptr : buffer.data();
    }

private:
    template <class T>
    const T* number(int k, T v, T& slot)
    {
        slot = k == zero_at_ ? T{} : v;
        return k == null_at_ ? nullptr : &slot;
    }

    int null_at_;
    int zero_at_;
    std::array<int32_t, max_args> ints_{};
    std::array<double, max_args> doubles_{};
    std::array<uint32_t, max_args> uints_{};
    std::array<std::vector<char>, max_args> texts_;
};

std::string show(int32_t v) { return std::to_string(v); }

std::string show(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

std::string show_in_place(const char* v) { return v == nullptr ? "NULL" : std::string(v); }

struct NullCase {
    const char* name;
    int arguments;
    // Argument positions whose text result points into them: null there is NULL.
    std::vector<int> in_place;
    std::function<std::string(Args&)> call;
};

const std::vector<NullCase>& cases()
{
    static const std::vector<NullCase> all = {
        {"ZB_bitand", 2, {}, [](Args& a) { return show(ZB_bitand(a.i(0, 12), a.i(1, 10))); }},
        {"ZB_bitor", 2, {}, [](Args& a) { return show(ZB_bitor(a.i(0, 12), a.i(1, 10))); }},
        {"ZB_bitxor", 2, {}, [](Args& a) { return show(ZB_bitxor(a.i(0, 12), a.i(1, 10))); }},
        {"ZB_bitnot", 1, {}, [](Args& a) { return show(ZB_bitnot(a.i(0, 5))); }},
        {"ZB_chkbit", 2, {}, [](Args& a) { return show(ZB_chkbit(a.i(0, 5), a.i(1, 2))); }},
        {"ZB_cmpint", 3, {},
         [](Args& a) { return show(ZB_cmpint(a.i(0, 3), a.i(1, 5), a.i(2, 1))); }},
        {"ZB_cmpfloat", 3, {},
         [](Args& a) { return show(ZB_cmpfloat(a.d(0, 0.5), a.d(1, 0.25), a.i(2, 4))); }},
        {"ZB_cmpstr", 3, {},
         [](Args& a) { return show(ZB_cmpstr(a.t(0, "abc"), a.t(1, "abd"), a.i(2, 1))); }},
        {"ZB_iifi", 3, {},
         [](Args& a) { return show(ZB_iifi(a.i(0, 1), a.i(1, 7), a.i(2, 9))); }},
        {"ZB_iiff", 3, {},
         [](Args& a) { return show(ZB_iiff(a.i(0, 1), a.d(1, 1.5), a.d(2, 2.5))); }},
        // The condition chooses y when null; x and y are results in place.
        {"ZB_iifs (true)", 3, {1},
         [](Args& a) { return show_in_place(ZB_iifs(a.i(0, 1), a.t(1, "x"), a.t(2, "y"))); }},
        {"ZB_iifs (false)", 3, {2},
         [](Args& a) { return show_in_place(ZB_iifs(a.i(0, 0), a.t(1, "x"), a.t(2, "y"))); }},
        {"ZB_length", 1, {}, [](Args& a) { return show(ZB_length(a.t(0, "abc"))); }},
        {"ZB_trim", 1, {0}, [](Args& a) { return show_in_place(ZB_trim(a.t(0, " ab "))); }},
        {"ZB_ltrim", 1, {0}, [](Args& a) { return show_in_place(ZB_ltrim(a.t(0, " ab "))); }},
        {"ZB_rtrim", 1, {0}, [](Args& a) { return show_in_place(ZB_rtrim(a.t(0, " ab "))); }},
        {"ZB_substr", 3, {0},
         [](Args& a) { return show_in_place(ZB_substr(a.t(0, "abcdef"), a.i(1, 2), a.i(2, 3))); }},
        {"ZB_instr", 2, {}, [](Args& a) { return show(ZB_instr(a.t(0, "abcd"), a.t(1, "cd"))); }},
        {"ZB_s_upper", 1, {0}, [](Args& a) { return show_in_place(ZB_s_upper(a.t(0, "ab"))); }},
        {"ZB_externalref", 1, {}, [](Args& a) { return show(ZB_externalref(a.t(0, "12"))); }},
        {"ZB_abs", 1, {}, [](Args& a) { return show(ZB_abs(a.d(0, -2.5))); }},
        {"ZB_sign", 1, {}, [](Args& a) { return show(ZB_sign(a.d(0, -2.5))); }},
        {"ZB_mod", 2, {}, [](Args& a) { return show(ZB_mod(a.i(0, -7), a.i(1, 3))); }},
        {"ZB_safediv", 3, {},
         [](Args& a) { return show(ZB_safediv(a.d(0, 6.0), a.d(1, -3.0), a.d(2, 99.0))); }},
        {"ZB_round", 2, {}, [](Args& a) { return show(ZB_round(a.d(0, 2.345), a.i(1, 2))); }},
        {"ZB_num_to_str", 1, {},
         [](Args& a) { return take_result(ZB_num_to_str(a.d(0, 12.5))); }},
        {"ZB_str_to_num", 1, {}, [](Args& a) { return show(ZB_str_to_num(a.t(0, "-3e2"))); }},
        {"ZB_format", 3, {},
         [](Args& a) { return take_result(ZB_format(a.d(0, 3.14159), a.i(1, 3), a.i(2, 2))); }},
        {"ZB_formatfloat", 2, {},
         [](Args& a) { return take_result(ZB_formatfloat(a.t(0, "0,00"), a.d(1, 1234.5))); }},
        {"ZB_encode_date", 3, {},
         [](Args& a) { return show(ZB_encode_date(a.i(0, 2010), a.i(1, 3), a.i(2, 15))); }},
        {"ZB_encode_time", 3, {},
         [](Args& a) { return show(ZB_encode_time(a.i(0, 12), a.i(1, 30), a.i(2, 45))); }},
        {"ZB_day", 1, {}, [](Args& a) { return show(ZB_day(a.d(0, 40252.75))); }},
        {"ZB_month", 1, {}, [](Args& a) { return show(ZB_month(a.d(0, 40252.75))); }},
        {"ZB_year", 1, {}, [](Args& a) { return show(ZB_year(a.d(0, 40252.75))); }},
        {"ZB_day_of_week", 1, {}, [](Args& a) { return show(ZB_day_of_week(a.d(0, 40315.0))); }},
        {"ZB_date_to_str", 1, {},
         [](Args& a) { return take_result(ZB_date_to_str(a.d(0, 40252.75))); }},
        {"ZB_datetime_to_str", 1, {},
         [](Args& a) { return take_result(ZB_datetime_to_str(a.d(0, 40252.75))); }},
        {"ZB_str_to_date", 1, {},
         [](Args& a) { return show(ZB_str_to_date(a.t(0, "15.03.2010"))); }},
        {"ZB_begin_of_period", 2, {},
         [](Args& a) { return show(ZB_begin_of_period(a.d(0, 40315.5), a.t(1, "Q"))); }},
        {"ZB_end_of_period", 2, {},
         [](Args& a) { return show(ZB_end_of_period(a.d(0, 40315.5), a.t(1, "Q"))); }},
        {"ZB_rangebegin", 2, {},
         [](Args& a) { return show(ZB_rangebegin(a.i(0, 40315), a.i(1, 3))); }},
        {"ZB_rangeend", 2, {},
         [](Args& a) { return show(ZB_rangeend(a.i(0, 40315), a.i(1, 3))); }},
        {"getudf", 1, {}, [](Args& a) { return std::string(getudf(a.u(0, 23))); }},
        {"getparam", 1, {}, [](Args& a) { return show(getparam(a.i(0, 2))); }},
    };
    return all;
}

TEST(NullArgs, ReadAsTheirZeroValue)
{
    for (const NullCase& c : cases()) {
        for (int k = 0; k < c.arguments; ++k) {
            const bool in_place =
                std::find(c.in_place.begin(), c.in_place.end(), k) != c.in_place.end();
            Args with_null(k, -1);
            const std::string got = c.call(with_null);
            if (in_place) {
                EXPECT_EQ(got, "NULL") << c.name << " argument " << k + 1;
            } else {
                Args with_zero(-1, k);
                EXPECT_EQ(got, c.call(with_zero)) << c.name << " argument " << k + 1;
            }
        }
    }
}

// The rows above compare two calls; these pin what the zero values give, so
// that a null read as something else entirely would still show.
TEST(NullArgs, KnownAnswers)
{
    EXPECT_EQ(ZB_length(nullptr), 0);
    EXPECT_EQ(ZB_str_to_num(nullptr), 0.0);
    EXPECT_EQ(ZB_str_to_date(nullptr), 0.0);
    EXPECT_EQ(ZB_day(nullptr), 30);
    EXPECT_EQ(ZB_cmpstr(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(take_result(ZB_date_to_str(nullptr)), "30.12.1899");
    EXPECT_EQ(ZB_substr(nullptr, nullptr, nullptr), nullptr);
    int32_t yes = 1;
    char x[] = "x";
    EXPECT_EQ(ZB_iifs(&yes, x, nullptr), x);
    EXPECT_EQ(ZB_iifs(nullptr, x, nullptr), nullptr);
}

}  // namespace
