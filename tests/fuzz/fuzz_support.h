// What every fuzz target shares: arguments laid out the way the server hands
// them to an entry point, and checks on the results it gets back.
//
// A CSTRING(n) argument lives in a heap block of its own, of exactly n + 1
// bytes (the server's buffer for the declared size) or exactly its length
// plus the NUL, so that AddressSanitizer reports a read or write one byte
// past it. Doubles come from raw bytes or from a table of edge values;
// integers likewise, INT32_MIN and INT32_MAX among them.
#ifndef ZBUDF_FUZZ_SUPPORT_H
#define ZBUDF_FUZZ_SUPPORT_H

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace zbfuzz {

// Size of every FREE_IT result block.
inline constexpr std::size_t result_size = 256;

[[noreturn]] inline void fail(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
    std::abort();
}

inline void check(bool ok, const char* what, const std::string& detail = {})
{
    if (!ok) fail(what, detail);
}

inline std::string show(double x)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", x);
    return b;
}

// One text argument in a heap block of exactly capacity() bytes.
class Text {
public:
    // `declared` is n of CSTRING(n). The text is cut at n bytes and at its
    // first NUL, as the engine never passes a longer one.
    Text(std::string_view s, std::size_t declared, bool tight)
    {
        const std::size_t nul = s.find('\0');
        if (nul != std::string_view::npos) s = s.substr(0, nul);
        if (s.size() > declared) s = s.substr(0, declared);
        size_ = s.size();
        capacity_ = (tight ? size_ : declared) + 1;
        block_ = static_cast<char*>(std::malloc(capacity_));
        if (block_ == nullptr) std::abort();
        std::memcpy(block_, s.data(), size_);
        // The rest of a declared-size block is NUL as well: the engine's
        // buffers hold the text and then zeros.
        std::memset(block_ + size_, 0, capacity_ - size_);
        original_.assign(s.data(), size_);
    }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text() { std::free(block_); }

    char* get() const { return block_; }
    std::size_t capacity() const { return capacity_; }
    // The text as it was before the call.
    const std::string& original() const { return original_; }

    // A text result that points into this argument: it starts inside the
    // block and its NUL lies inside it too. Returns the text.
    std::string_view inside(const char* result, const char* what) const
    {
        check(result != nullptr, what, "null result");
        check(result >= block_ && result < block_ + capacity_, what, "result outside its argument");
        const std::size_t room = static_cast<std::size_t>(block_ + capacity_ - result);
        const void* nul = std::memchr(result, '\0', room);
        check(nul != nullptr, what, "result has no NUL inside its argument");
        return {result, static_cast<std::size_t>(static_cast<const char*>(nul) - result)};
    }

private:
    char* block_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::string original_;
};

// A FREE_IT result: a block of result_size bytes holding at most 255 bytes
// of text and its NUL. The text is copied and the block freed the way the
// server frees it (libib_util has no deallocator: ib_util_malloc is malloc).
inline std::string take_result(char* result, const char* what, std::size_t limit = result_size - 1)
{
    check(result != nullptr, what, "null FREE_IT result");
    const void* nul = std::memchr(result, '\0', result_size);
    check(nul != nullptr, what, "FREE_IT result without a NUL in its block");
    std::string text(result, static_cast<std::size_t>(static_cast<const char*>(nul) - result));
    std::free(result);
    check(text.size() <= limit, what, "FREE_IT result longer than allowed: " + text);
    return text;
}

inline constexpr double edge_doubles[] = {
    0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 1.005, 2.5, -2.5, 0.1,
    std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(), std::numeric_limits<double>::epsilon(),
    // Serial dates: 0001-01-01, 9999-12-31 and their neighbours, 1899-12-30.
    -693593.0, -693594.0, -693593.5, 2958465.0, 2958465.999999, 2958466.0, 40252.75,
    // Where the day number wraps in 32 bits, and the int32 limits.
    2146790053.0, 2146790054.0, 2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0,
    4294967296.0, 9007199254740992.0, 9007199254740993.0, -9007199254740992.0,
    1e15, 1e18, 1e20, 1e22, 1e23, 1e300, 1e-50, -1e-50, 9.9999999999e-51, 1e-300,
    123456789012.345678, 0.0000005, 0.9999995, 999999999999999.9,
};

inline constexpr std::int32_t edge_ints[] = {
    0, 1, -1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 24, 25, 31, 32, 33, 59, 60, 63,
    99, 100, 255, 256, 400, 1899, 1900, 2000, 9999, 10000, 32767, 32768, 65535, 65536,
    65536 + 2010, 86400, 1 << 30, INT32_MAX, INT32_MAX - 1, INT32_MIN, INT32_MIN + 1, -32768, -65536,
    -693593, 2958465, 693594,
};

// Doubles that are the same bits (the same NaN too).
inline bool same_bits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// An argument that a call may pass as a null address, the way the server
// passes SQL NULL to a declaration that marks the argument NULL. The entry
// point must answer a null address as it answers the zero value, so every
// such call is made twice: once with null() (nullptr where the argument is
// null) and once with zeroed() (the address of the zero value there).
template <typename T>
struct Nullable {
    T value;
    bool is_null;
    T zero{};
    const T* null() const { return is_null ? nullptr : &value; }
    const T* zeroed() const { return is_null ? &zero : &value; }
};

// The same for a text argument. Each call gets its own copy, since the
// in-place functions change their argument; the zero value is the empty
// text.
class NullableText {
public:
    NullableText(std::string_view s, std::size_t declared, bool tight, bool is_null)
        : is_null_(is_null),
          for_null_(s, declared, tight),
          for_zero_(is_null ? std::string_view("") : s, declared, tight)
    {
    }
    bool is_null() const { return is_null_; }
    char* null() { return is_null_ ? nullptr : for_null_.get(); }
    char* zeroed() { return for_zero_.get(); }
    // The argument of each call, to check a result that points into it.
    const Text& of_null_call() const { return for_null_; }
    const Text& of_zero_call() const { return for_zero_; }

private:
    bool is_null_;
    Text for_null_;
    Text for_zero_;
};

// Reads arguments from the fuzzer's bytes.
class Args {
public:
    Args(const std::uint8_t* data, std::size_t size) : fdp_(data, size) {}

    bool empty() { return fdp_.remaining_bytes() == 0; }
    std::uint8_t byte() { return fdp_.ConsumeIntegral<std::uint8_t>(); }
    bool flag() { return fdp_.ConsumeBool(); }

    std::int32_t integer()
    {
        switch (byte() % 4) {
        case 0: return edge_ints[byte() % std::size(edge_ints)];
        case 1: return static_cast<std::int32_t>(static_cast<std::int8_t>(byte()));
        default: return fdp_.ConsumeIntegral<std::int32_t>();
        }
    }

    double real()
    {
        switch (byte() % 5) {
        case 0: return edge_doubles[byte() % std::size(edge_doubles)];
        case 1: {  // near an edge value, a few units in the last place away
            double x = edge_doubles[byte() % std::size(edge_doubles)];
            const int steps = static_cast<std::int8_t>(byte()) % 4;
            for (int i = 0; i < std::abs(steps); ++i)
                x = std::nextafter(x, steps > 0 ? HUGE_VAL : -HUGE_VAL);
            return x;
        }
        case 2: {  // a day of the calendar and a time of day
            const std::int32_t day = fdp_.ConsumeIntegralInRange<std::int32_t>(-693600, 2958470);
            return day + (day < 0 ? -1.0 : 1.0) * byte() / 256.0;
        }
        default: {
            double x = 0.0;
            const auto bytes = fdp_.ConsumeBytes<std::uint8_t>(sizeof x);
            if (!bytes.empty()) std::memcpy(&x, bytes.data(), bytes.size());
            return x;
        }
        }
    }

    // Which arguments of a call are null addresses: bit i for argument i.
    unsigned null_mask() { return byte(); }

    // Up to `declared` bytes of text (the engine passes no longer one).
    std::string text(std::size_t declared)
    {
        const std::size_t n = fdp_.ConsumeIntegralInRange<std::size_t>(0, declared);
        return fdp_.ConsumeBytesAsString(n);
    }

private:
    FuzzedDataProvider fdp_;
};

// One round of a target: up to `rounds` calls, each picked from `calls` by
// the next byte of the input (an entry listed twice is picked twice as
// often), until the input runs out.
using Call = void (*)(Args&);
template <std::size_t N>
int run_calls(const std::uint8_t* data, std::size_t size, const Call (&calls)[N], int rounds = 8)
{
    Args a(data, size);
    for (int i = 0; i < rounds && !a.empty(); ++i) calls[a.byte() % N](a);
    return 0;
}

}  // namespace zbfuzz

#endif  // ZBUDF_FUZZ_SUPPORT_H
