// Writes the inputs file of the comparison between the Windows and the Linux
// modules (the format is in entry_points.h): calls of every one of the
// entry points on the input mixes of the other tests, drawn here once, on
// Linux, so that both platforms call on the very same bits. The numbers'
// hard places and masks (numbers_mix.h), the dates' hard serials
// (dates_mix.h), the benchmarks' mixes of serials, texts, integers and
// amounts (bench_mix.h) and the threads test's fixed values; texts cut to
// their declared lengths, and some at exactly those lengths; now and then an
// argument passed as a null address, as a declaration that marks it NULL
// does. Last, the sweep over every day of the calendar.
//   make_inputs FILE
#include "bench_mix.h"
#include "dates_mix.h"
#include "entry_points.h"
#include "numbers_mix.h"
#include "reference_dates.h"
#include "threads_values.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using zbwin::Arg;
using zbwin::EntryPoint;
using zbwin::entry_points;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "make_inputs: %s\n", what.c_str());
    std::exit(1);
}

// The file being written, one call at a time; every argument is checked
// against the entry point's table row.
class Writer {
public:
    // Starts a call. About one call in 16 passes one argument (not a value
    // argument) as a null address.
    void begin(const char* name)
    {
        const std::size_t index = zbwin::entry_index(name);
        if (index == zbwin::entry_point_count)
            fail(std::string("no entry point ") + name);
        entry_ = &entry_points[index];
        next_ = 0;
        bytes_.push_back(static_cast<unsigned char>(index));
        std::uint8_t nulls = 0;
        if (entry_->arg_count > 0 && entry_->args[0] != Arg::real_value && rng_() % 16 == 0)
            nulls = static_cast<std::uint8_t>(1u << (rng_() % entry_->arg_count));
        bytes_.push_back(nulls);
        ++calls_;
    }
    Writer& integer(std::int32_t v)
    {
        expect(Arg::integer, Arg::integer_value);
        put(v);
        return *this;
    }
    Writer& real(double v)
    {
        expect(Arg::real, Arg::real_value);
        put(v);
        return *this;
    }
    // A text cut to its declared length.
    Writer& text(std::string s)
    {
        const std::size_t declared = entry_->lengths[next_];
        expect(Arg::text, Arg::text);
        if (s.size() > declared)
            s.resize(declared);
        put(static_cast<std::uint16_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    Writer& pointer()
    {
        expect(Arg::pointer, Arg::pointer);
        return *this;
    }
    void sweep()
    {
        bytes_.push_back(zbwin::sweep);
        calls_ += 2 * static_cast<std::size_t>(zbwin::last_day - zbwin::first_day + 1);
    }
    std::mt19937_64& rng() { return rng_; }
    std::size_t calls() const { return calls_; }
    void save(const char* path) const
    {
        std::FILE* f = std::fopen(path, "wb");
        if (f == nullptr || std::fwrite(bytes_.data(), 1, bytes_.size(), f) != bytes_.size() || std::fclose(f) != 0)
            fail(std::string("cannot write ") + path);
    }

private:
    void expect(Arg a, Arg b)
    {
        if (next_ >= entry_->arg_count || (entry_->args[next_] != a && entry_->args[next_] != b))
            fail(std::string("argument ") + std::to_string(next_) + " of " + entry_->name + " is of another type");
        ++next_;
    }
    template <class T>
    void put(T v)
    {
        unsigned char b[sizeof v];
        std::memcpy(b, &v, sizeof v);
        bytes_.insert(bytes_.end(), b, b + sizeof v);
    }
    std::vector<unsigned char> bytes_;
    const EntryPoint* entry_ = nullptr;
    unsigned next_ = 0;
    std::size_t calls_ = 0;
    std::mt19937_64 rng_{20100316};
};

// ---- Mixes --------------------------------------------------------------------

template <class T>
const T& any_of(std::mt19937_64& g, const std::vector<T>& v)
{
    return v[g() % v.size()];
}

template <class T, std::size_t N>
T any_of(std::mt19937_64& g, const T (&v)[N])
{
    return v[g() % N];
}

// A number of the numbers' mixes: ordinary amounts, the hard places at a
// decimals count, the benchmarks' amounts, the threads test's values.
double any_number(std::mt19937_64& g, int decimals)
{
    switch (g() % 8) {
    case 0:
    case 1:
        return differential::ordinary_value(g);
    case 2:
        return any_of(g, zbbench::double_mix());
    case 3:
        return any_of(g, zbthreads::reals);
    default:
        return differential::hard_value(g, decimals);
    }
}

std::int32_t any_integer(std::mt19937_64& g)
{
    return g() % 4 == 0 ? any_of(g, zbthreads::ints) : any_of(g, zbbench::int_mix());
}

double any_serial(std::mt19937_64& g)
{
    switch (g() % 4) {
    case 0:
        return any_of(g, zbbench::serial_mix());
    case 1:
        return any_of(g, zbthreads::reals);
    default:
        return zbmix::hard_serial(g);
    }
}

// Texts of the benchmarks' mix and the threads test, now and then two joined
// (for the 250-byte arguments) or padded with blanks up to `declared`.
std::string any_text(std::mt19937_64& g, std::size_t declared)
{
    std::string s = g() % 8 == 0 ? std::string(any_of(g, zbthreads::texts)) : any_of(g, zbbench::text_mix());
    if (declared > 180 && g() % 4 == 0)
        s += any_of(g, zbbench::text_mix());
    if (g() % 16 == 0 && s.size() < declared)
        s.append(declared - s.size(), ' ');
    return s;
}

// A text as a number reader gets it: the text of a number of the mixes
// written in one of the C library's forms, or a text of the texts' mix.
std::string number_text(std::mt19937_64& g)
{
    static const char* const words[] = {"-", "-.", "+.", "-FA", ".", "- 1", "0x", "-0x1p", "1e", "1e+", "nan",
                                        "-nan", "inf", "-Infinity", "0x1A", "1,5", "\t\n12", "1e999", "-1e-999"};
    if (g() % 4 == 0)
        return g() % 2 == 0 ? std::string(any_of(g, words)) : any_text(g, 18);
    char text[512];
    const double x = any_number(g, 6);
    switch (g() % 6) {
    case 0:
        std::snprintf(text, sizeof text, "%.17g", x);
        break;
    case 1:
        std::snprintf(text, sizeof text, "%.6f", x);
        break;
    case 2:
        std::snprintf(text, sizeof text, "%a", x);
        break;
    case 3:
        std::snprintf(text, sizeof text, "%.3e", x);
        break;
    case 4:
        std::snprintf(text, sizeof text, "  %+.10g", x);
        break;
    default:
        std::snprintf(text, sizeof text, "%g", x);
        break;
    }
    return text;
}

// A day.month.year text: the reference's text of a serial, cut or not, or a
// text of the texts' mix.
std::string date_text(std::mt19937_64& g)
{
    if (g() % 4 == 0)
        return any_text(g, 12);
    char text[256];
    zbref::write_date(any_serial(g), text);
    std::string s = text;
    if (g() % 4 == 0)
        s.resize(g() % (s.size() + 1));
    return s;
}

// A period code: every code, and integers of the mixes.
std::int32_t period_code(std::mt19937_64& g) { return g() % 4 == 0 ? any_integer(g) : static_cast<std::int32_t>(g() % 13) - 1; }

std::string period_letter(std::mt19937_64& g)
{
    static const char* const letters[] = {"D", "M", "Q", "Y", "W", "d", "m", "-", "", "x", "\xC0"};
    return g() % 8 == 0 ? std::string(1, static_cast<char>(1 + g() % 255)) : std::string(any_of(g, letters));
}

// ---- The calls ------------------------------------------------------------------

void numbers(Writer& w, std::mt19937_64& g)
{
    for (int i = 0; i < 120000; ++i) {
        const int n = i % 2 == 0 ? differential::pick(g, -2, 8) : differential::hard_decimals(g);
        w.begin("ZB_round");
        w.real(any_number(g, n)).integer(n);
    }
    for (int i = 0; i < 120000; ++i) {
        w.begin("ZB_num_to_str");
        w.real(any_number(g, 6));
    }
    for (int i = 0; i < 120000; ++i) {
        std::int32_t d = i % 2 == 0 ? differential::pick(g, -1, 6) : differential::hard_decimals(g);
        std::int32_t width = differential::pick(g, -40, 40);
        if (g() % 8 == 0) {  // the field at the limits of the result, either way
            const long long field = differential::pick(g, 254, 257) * (g() % 2 == 0 ? 1LL : -1LL);
            const long long wide = field - d - (d != 0 ? 1 : 0);
            if (wide >= INT_MIN && wide <= INT_MAX)
                width = static_cast<std::int32_t>(wide);
        } else if (g() % 16 == 0) {
            width = any_integer(g);
        }
        w.begin("ZB_format");
        w.real(any_number(g, d)).integer(width).integer(d);
    }
    for (int i = 0; i < 120000; ++i) {
        const std::string mask = i % 2 == 0 ? std::string(any_of(g, differential::table_masks)) : differential::random_mask(g);
        w.begin("ZB_formatfloat");
        w.text(mask).real(any_number(g, differential::pick(g, 0, 12)));
    }
    for (int i = 0; i < 60000; ++i) {
        w.begin("ZB_str_to_num");
        w.text(number_text(g));
    }
    for (const char* name : {"ZB_abs", "ZB_sign"}) {
        for (int i = 0; i < 20000; ++i) {
            w.begin(name);
            w.real(any_number(g, 6));
        }
    }
    for (int i = 0; i < 30000; ++i) {
        w.begin("ZB_safediv");
        const double tiny = std::ldexp(1.0, -differential::pick(g, 150, 180)) * (g() % 2 == 0 ? 1 : -1);
        w.real(any_number(g, 6)).real(g() % 4 == 0 ? tiny : any_number(g, 6)).real(any_number(g, 6));
    }
    for (int i = 0; i < 30000; ++i) {
        w.begin("ZB_cmpfloat");
        const double a = any_number(g, 6);
        w.real(a).real(g() % 4 == 0 ? a : any_number(g, 6)).integer(period_code(g));
    }
    for (int i = 0; i < 10000; ++i) {
        w.begin("ZB_iiff");
        w.integer(g() % 2 == 0 ? static_cast<std::int32_t>(g() % 3) : any_integer(g)).real(any_number(g, 6)).real(any_number(g, 6));
    }
}

void dates(Writer& w, std::mt19937_64& g)
{
    for (const char* name : {"ZB_date_to_str", "ZB_datetime_to_str", "ZB_day", "ZB_month", "ZB_year", "ZB_day_of_week"}) {
        for (int i = 0; i < 40000; ++i) {
            w.begin(name);
            w.real(any_serial(g));
        }
    }
    for (const char* name : {"ZB_begindate", "ZB_enddate"}) {
        for (int i = 0; i < 40000; ++i) {
            w.begin(name);
            w.real(any_serial(g)).integer(period_code(g));
        }
    }
    for (const char* name : {"ZB_begin_of_period", "ZB_end_of_period"}) {
        for (int i = 0; i < 40000; ++i) {
            w.begin(name);
            w.real(any_serial(g)).text(period_letter(g));
        }
    }
    for (const char* name : {"ZB_rangebegin", "ZB_rangeend"}) {
        for (int i = 0; i < 30000; ++i) {
            w.begin(name);
            const double serial = any_serial(g);
            const bool in_range = serial > -2e9 && serial < 2e9;  // false for NaN
            w.integer(g() % 4 != 0 && in_range ? static_cast<std::int32_t>(serial) : any_integer(g)).integer(period_code(g));
        }
    }
    for (int i = 0; i < 40000; ++i) {
        w.begin("ZB_encode_date");
        if (i % 2 == 0)
            w.integer(differential::pick(g, -1, 10001)).integer(differential::pick(g, -1, 13)).integer(differential::pick(g, -1, 32));
        else
            w.integer(any_integer(g)).integer(any_integer(g)).integer(any_integer(g));
    }
    for (int i = 0; i < 20000; ++i) {
        w.begin("ZB_encode_time");
        if (i % 2 == 0)
            w.integer(differential::pick(g, -1, 25)).integer(differential::pick(g, -1, 61)).integer(differential::pick(g, -1, 61));
        else
            w.integer(any_integer(g)).integer(any_integer(g)).integer(any_integer(g));
    }
    for (int i = 0; i < 40000; ++i) {
        w.begin("ZB_str_to_date");
        w.text(date_text(g));
    }
    for (const char* name : {"ZB_now", "ZB_gettickcount"})
        for (int i = 0; i < 200; ++i)
            w.begin(name);
}

void texts(Writer& w, std::mt19937_64& g)
{
    for (const char* name : {"ZB_length", "ZB_trim", "ZB_ltrim", "ZB_rtrim", "ZB_externalref"}) {
        for (int i = 0; i < 30000; ++i) {
            w.begin(name);
            w.text(any_text(g, 180));
        }
    }
    for (int i = 0; i < 30000; ++i) {
        w.begin("ZB_s_upper");
        w.text(any_text(g, 250));
    }
    for (int i = 0; i < 60000; ++i) {
        w.begin("ZB_substr");
        const auto edge = [&] { return any_of(g, zbthreads::ints); };
        const auto small = [&] { return differential::pick(g, -3, 200); };
        w.text(any_text(g, 180)).integer(g() % 4 == 0 ? edge() : small()).integer(g() % 4 == 0 ? edge() : small());
    }
    for (int i = 0; i < 40000; ++i) {
        w.begin("ZB_instr");
        const std::string s = any_text(g, 180);
        std::string pattern = any_text(g, 180);
        if (g() % 2 == 0 && !s.empty()) {  // a piece of the text itself
            const std::size_t from = g() % s.size();
            pattern = s.substr(from, g() % 8);
        }
        w.text(s).text(pattern);
    }
    for (int i = 0; i < 40000; ++i) {
        w.begin("ZB_cmpstr");
        const std::string a = any_text(g, 250);
        w.text(a).text(g() % 4 == 0 ? a : any_text(g, 250)).integer(period_code(g));
    }
    for (int i = 0; i < 10000; ++i) {
        w.begin("ZB_iifs");
        w.integer(g() % 2 == 0 ? static_cast<std::int32_t>(g() % 3) : any_integer(g)).text(any_text(g, 250)).text(any_text(g, 250));
    }
}

void logic(Writer& w, std::mt19937_64& g)
{
    for (const char* name : {"ZB_bitand", "ZB_bitor", "ZB_bitxor", "ZB_chkbit", "ZB_mod", "ZB_bitnot", "ZB_cmpint", "ZB_iifi"}) {
        const unsigned count = entry_points[zbwin::entry_index(name)].arg_count;
        for (int i = 0; i < 20000; ++i) {
            w.begin(name);
            for (unsigned k = 0; k < count; ++k)
                w.integer(k == 2 && std::strcmp(name, "ZB_cmpint") == 0 ? period_code(g) : any_integer(g));
        }
    }
    for (std::int32_t i = -5; i < 60; ++i) {
        w.begin("getudf");
        w.integer(i);
        w.begin("getparam");
        w.integer(i);
    }
    for (int i = 0; i < 200; ++i) {
        w.begin("getudf");
        w.integer(any_integer(g));
        w.begin("ZB_log");
        w.pointer().pointer();
        w.begin("ZB_dump");
        w.pointer();
        w.begin("ZB_rand");
        w.begin("ZB_timer");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        fail("usage: make_inputs FILE");
    Writer w;
    std::mt19937_64 g(20240101);
    numbers(w, g);
    dates(w, g);
    texts(w, g);
    logic(w, g);
    const std::size_t drawn = w.calls();
    w.sweep();
    w.save(argv[1]);
    std::printf("%zu calls on drawn inputs and %zu on every day of the calendar\n", drawn, w.calls() - drawn);
    return 0;
}
