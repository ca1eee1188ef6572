// Calls the UDF module as the server does, built alike for Linux (zbUdf.so)
// and for Windows (zbUdf.dll): opened by path, every one of its entry
// points resolved by name, each called on the inputs of a file with its
// arguments by address (the period codes' by value), text in CSTRING(n)
// buffers of n + 1 bytes, a null address for an argument the inputs mark
// NULL, and FREE_IT results freed after reading. Writes one answer line per
// call, the same on every platform where the answers are the same.
//   udf_caller MODULE INPUTS ANSWERS
#include "entry_points.h"
#include "harness.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

using namespace zbwin;

// The entry points' addresses, in the order of the table.
using Table = std::array<Function, entry_point_count>;

Table resolve(const Module& m)
{
    Table t{};
    for (std::size_t i = 0; i < entry_point_count; ++i)
        t[i] = m.get(entry_points[i].name);
    return t;
}

template <class F>
F as(Function f)
{
    return reinterpret_cast<F>(f);
}

// The arguments of one call, each in storage of its own.
struct Call {
    std::int32_t integers[3] = {};
    double reals[3] = {};
    std::unique_ptr<char[]> texts[3];
    std::size_t text_sizes[3] = {};
    void* addresses[3] = {};
};

// Calls an entry point whose arguments all go by address.
template <class Ret>
Ret call_by_address(Function f, unsigned count, void* const* p)
{
    switch (count) {
    case 0:
        return as<Ret (*)()>(f)();
    case 1:
        return as<Ret (*)(void*)>(f)(p[0]);
    case 2:
        return as<Ret (*)(void*, void*)>(f)(p[0], p[1]);
    default:
        return as<Ret (*)(void*, void*, void*)>(f)(p[0], p[1], p[2]);
    }
}

// Where a text result lies: "@k+offset" inside argument k.
void write_inside(Answers& out, const EntryPoint& e, const Call& c, const char* r)
{
    if (r == nullptr) {
        out.word("null");
        return;
    }
    for (unsigned k = 0; k < e.arg_count; ++k) {
        const char* begin = c.texts[k].get();
        if (begin != nullptr && r >= begin && r < begin + c.text_sizes[k]) {
            const auto offset = static_cast<std::size_t>(r - begin);
            out.word("@").integer(k).word("+").integer(static_cast<std::int64_t>(offset)).word(" ");
            out.text(r, strnlen(r, c.text_sizes[k] - offset));
            return;
        }
    }
    out.word("outside its arguments");
}

void write_free_it(Answers& out, char* r)
{
    if (r == nullptr) {
        out.word("null");
        return;
    }
    const std::size_t n = strnlen(r, 256);
    if (n == 256)
        out.word("unterminated");
    else
        out.text(r, n);
    std::free(r);  // ib_util_malloc allocates with malloc
}

// NOW and GETTICKCOUNT answer for the clock: each is checked against the
// readings around the call and answers "ok" or its value.
bool clock_call(Answers& out, const Table& t, std::size_t index)
{
    const std::string name = entry_points[index].name;
    if (name == "ZB_now") {
        const std::time_t before = std::time(nullptr);
        const double now = as<double (*)()>(t[index])();
        const std::time_t after = std::time(nullptr);
        if (now == local_serial(before) || now == local_serial(after))
            out.word("now ok");
        else
            out.word("now ").real(now);
        return true;
    }
    if (name == "ZB_gettickcount") {
        const auto before = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::time(nullptr)));
        const auto ticks = static_cast<std::uint32_t>(as<std::int32_t (*)()>(t[index])());
        const auto after = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::time(nullptr)));
        if (ticks - before <= after - before)
            out.word("ticks ok");
        else
            out.word("ticks ").integer(ticks);
        return true;
    }
    return false;
}

void call(Answers& out, const Table& t, std::size_t index, Call& c)
{
    const EntryPoint& e = entry_points[index];
    const Function f = t[index];
    if (clock_call(out, t, index)) {
        out.end();
        return;
    }
    if (e.args[0] == Arg::real_value) {  // ZB_begindate, ZB_enddate
        out.real(as<double (*)(double, std::int32_t)>(f)(c.reals[0], c.integers[1])).end();
        return;
    }
    switch (e.result) {
    case Result::integer:
        out.integer(call_by_address<std::int32_t>(f, e.arg_count, c.addresses));
        break;
    case Result::real:
        out.real(call_by_address<double>(f, e.arg_count, c.addresses));
        break;
    case Result::free_text:
        write_free_it(out, call_by_address<char*>(f, e.arg_count, c.addresses));
        break;
    case Result::arg_text:
        write_inside(out, e, c, call_by_address<char*>(f, e.arg_count, c.addresses));
        break;
    case Result::const_text: {
        const char* r = call_by_address<const char*>(f, e.arg_count, c.addresses);
        if (r == nullptr)
            out.word("null");
        else
            out.text(r, strnlen(r, 4096));
        break;
    }
    case Result::pointer: {
        const void* r = call_by_address<void*>(f, e.arg_count, c.addresses);
        out.word(r == nullptr ? "null" : r == c.addresses[0] ? "same" : "other");
        break;
    }
    }
    out.end();
}

// Reads one call's arguments; a marked argument goes as a null address.
void read_call(Inputs& in, std::size_t index, Call& c)
{
    const EntryPoint& e = entry_points[index];
    const std::uint8_t nulls = in.byte();
    for (unsigned k = 0; k < e.arg_count; ++k) {
        c.texts[k].reset();
        c.text_sizes[k] = 0;
        switch (e.args[k]) {
        case Arg::integer:
        case Arg::integer_value:
            c.integers[k] = in.integer();
            c.addresses[k] = &c.integers[k];
            break;
        case Arg::real:
        case Arg::real_value:
            c.reals[k] = in.real();
            c.addresses[k] = &c.reals[k];
            break;
        case Arg::text:
            c.text_sizes[k] = e.lengths[k] + 1u;
            c.texts[k] = std::make_unique<char[]>(c.text_sizes[k]);
            in.text(c.texts[k].get(), e.lengths[k]);
            c.addresses[k] = c.texts[k].get();
            break;
        case Arg::pointer:
            c.addresses[k] = &c.integers[k];
            break;
        }
        if ((nulls >> k) & 1)
            c.addresses[k] = nullptr;
    }
}

// Every day of the calendar: its date-time text, and one of nine calls on
// the same serial, in turn.
void sweep_calendar(Answers& out, const Table& t)
{
    const char* rotation[] = {"ZB_day",        "ZB_month",    "ZB_year",           "ZB_day_of_week",
                              "ZB_date_to_str", "ZB_begindate", "ZB_enddate",      "ZB_begin_of_period",
                              "ZB_end_of_period"};
    std::size_t indexes[9];
    for (int k = 0; k < 9; ++k)
        indexes[k] = entry_index(rotation[k]);
    const std::size_t datetime = entry_index("ZB_datetime_to_str");
    Call c;
    c.texts[1] = std::make_unique<char[]>(2);
    c.text_sizes[1] = 2;
    for (std::int32_t day = first_day; day <= last_day; ++day) {
        c.reals[0] = sweep_serial(day);
        c.addresses[0] = &c.reals[0];
        write_free_it(out, call_by_address<char*>(t[datetime], 1, c.addresses));
        out.end();
        const std::size_t index = indexes[sweep_kind(day)];
        c.integers[1] = sweep_code(day);
        std::strcpy(c.texts[1].get(), sweep_letter(day));
        c.addresses[1] = entry_points[index].args[1] == Arg::text ? static_cast<void*>(c.texts[1].get())
                                                                  : static_cast<void*>(&c.integers[1]);
        call(out, t, index, c);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        fail("usage: udf_caller MODULE INPUTS ANSWERS");

    // Opened, called at once without any set-up, closed and opened again;
    // internal routines are not reachable by name.
    for (int round = 0; round < 2; ++round) {
        const Module m(argv[1]);
        const Table t = resolve(m);
        std::int32_t two = 2;
        void* const address[] = {&two};
        if (call_by_address<std::int32_t>(t[entry_index("getparam")], 1, address) !=
            static_cast<std::int32_t>(zb::catalogue::entries))
            fail("getparam(2) is not the catalogue's number of entries straight after loading");
        for (const char* internal : {"_ZN2zb12alloc_resultEv", "_ZN2zb13round_by_textEdi", "alloc_result"})
            if (m.find(internal) != nullptr)
                fail(std::string("the module exports ") + internal);
    }

    const Module m(argv[1]);
    const Table t = resolve(m);
    Inputs in(argv[2]);
    Answers out(argv[3]);
    Call c;
    while (!in.done()) {
        const std::uint8_t index = in.byte();
        if (index == sweep) {
            sweep_calendar(out, t);
            continue;
        }
        if (index >= entry_point_count)
            fail("inputs: no entry point " + std::to_string(index));
        read_call(in, index, c);
        call(out, t, index, c);
    }
    std::printf("%zu calls of the %zu entry points of %s\n", out.lines(), entry_point_count, argv[1]);
    return 0;
}
