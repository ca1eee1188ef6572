// What the two callers of the comparison (udf_caller.cpp, udr_engine.cpp)
// share, built alike for Linux and for Windows: opening a module by path as
// the server does (dlopen, or LoadLibraryEx with the module's own folder
// searched for what it imports), reading the inputs file, and writing the
// answers as text lines that are byte-identical wherever the answers are.
#ifndef ZBUDF_TESTS_WINDOWS_HARNESS_H
#define ZBUDF_TESTS_WINDOWS_HARNESS_H

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace zbwin {

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

// ---- Modules --------------------------------------------------------------

using Function = void (*)();

class Module {
public:
    explicit Module(const char* path) : path_(path)
    {
#if defined(_WIN32)
        handle_ = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (handle_ == nullptr)
            fail(std::string("cannot load ") + path + ": error " + std::to_string(GetLastError()));
#else
        handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr)
            fail(std::string("cannot load ") + path + ": " + dlerror());
#endif
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    ~Module()
    {
#if defined(_WIN32)
        FreeLibrary(handle_);
#else
        dlclose(handle_);
#endif
    }

    // The exported function of that name, or nullptr.
    Function find(const char* name) const
    {
#if defined(_WIN32)
        return reinterpret_cast<Function>(GetProcAddress(handle_, name));
#else
        return reinterpret_cast<Function>(dlsym(handle_, name));
#endif
    }
    Function get(const char* name) const
    {
        const Function f = find(name);
        if (f == nullptr)
            fail(path_ + " does not export " + name);
        return f;
    }

private:
    std::string path_;
#if defined(_WIN32)
    HMODULE handle_;
#else
    void* handle_;
#endif
};

// ---- Local time -----------------------------------------------------------

// The calendar fields of a clock reading in local time, by this platform's
// C library, to check NOW against.
inline std::tm local_fields(std::time_t t)
{
    std::tm fields{};
#if defined(_WIN32)
    if (localtime_s(&fields, &t) != 0)
        fail("no local time");
#else
    if (localtime_r(&t, &fields) == nullptr)
        fail("no local time");
#endif
    return fields;
}

// The serial date NOW should give for a clock reading: the local fields as
// a day count from 1899-12-30 plus the seconds of the day over 86400.
inline double local_serial(std::time_t t)
{
    const std::tm f = local_fields(t);
    // Days from 0000-03-01 of the proleptic Gregorian calendar, by eras of
    // 400 years (the year starting in March puts the leap day last).
    const auto days_from_civil = [](std::int64_t y, std::int64_t m, std::int64_t d) {
        y -= m <= 2 ? 1 : 0;
        const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
        const std::int64_t year_of_era = y - era * 400;
        const std::int64_t day_of_year = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
        return era * 146097 + day_of_era;
    };
    const std::int64_t days = days_from_civil(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday) - days_from_civil(1899, 12, 30);
    return static_cast<double>(days) + (f.tm_hour * 3600 + f.tm_min * 60 + f.tm_sec) / 86400.0;
}

// ---- The inputs file ------------------------------------------------------

class Inputs {
public:
    explicit Inputs(const char* path)
    {
        std::FILE* f = std::fopen(path, "rb");
        if (f == nullptr)
            fail(std::string("cannot open ") + path);
        unsigned char block[1 << 16];
        std::size_t n = 0;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0)
            bytes_.insert(bytes_.end(), block, block + n);
        std::fclose(f);
    }
    bool done() const { return at_ == bytes_.size(); }
    std::uint8_t byte() { return take<std::uint8_t>(); }
    std::int32_t integer() { return take<std::int32_t>(); }
    double real() { return take<double>(); }
    // A text of at most `declared` bytes into a buffer of declared + 1.
    void text(char* out, std::size_t declared)
    {
        const std::size_t n = take<std::uint16_t>();
        if (n > declared || bytes_.size() - at_ < n)
            fail("inputs: a text longer than its declared length");
        std::memcpy(out, bytes_.data() + at_, n);
        out[n] = '\0';
        at_ += n;
    }

private:
    template <class T>
    T take()
    {
        T v{};
        if (bytes_.size() - at_ < sizeof v)
            fail("inputs: cut short");
        std::memcpy(&v, bytes_.data() + at_, sizeof v);
        at_ += sizeof v;
        return v;
    }
    std::vector<unsigned char> bytes_;
    std::size_t at_ = 0;
};

// ---- Answers --------------------------------------------------------------
// One line per call. Integers in decimal, doubles as the 16 hex digits of
// their bits, texts with every byte outside printable ASCII (and the
// backslash) as \xHH. A NaN is written with its quiet bit set: on 32-bit
// Windows a double comes back in the x87 register st(0), whose load quiets a
// signalling NaN, as it does for the server calling the module.

class Answers {
public:
    explicit Answers(const char* path) : file_(std::fopen(path, "wb"))
    {
        if (file_ == nullptr)
            fail(std::string("cannot write ") + path);
    }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;
    ~Answers()
    {
        flush();
        std::fclose(file_);
    }

    Answers& word(const char* w)
    {
        line_ += w;
        return *this;
    }
    Answers& integer(std::int64_t v)
    {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, v);
        line_.append(digits, r.ptr);
        return *this;
    }
    Answers& real(double v)
    {
        auto bits = std::bit_cast<std::uint64_t>(v);
        if (v != v)
            bits |= std::uint64_t{1} << 51;
        for (int shift = 60; shift >= 0; shift -= 4)
            line_ += "0123456789abcdef"[(bits >> shift) & 15];
        return *this;
    }
    Answers& text(const char* s, std::size_t n)
    {
        line_ += '"';
        for (std::size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c >= 0x20 && c < 0x7f && c != '\\') {
                line_ += static_cast<char>(c);
            } else {
                line_ += "\\x";
                line_ += "0123456789abcdef"[c >> 4];
                line_ += "0123456789abcdef"[c & 15];
            }
        }
        line_ += '"';
        return *this;
    }
    void end()
    {
        line_ += '\n';
        ++lines_;
        if (line_.size() > (1 << 20))
            flush();
    }
    std::size_t lines() const { return lines_; }

private:
    void flush()
    {
        if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size())
            fail("cannot write the answers");
        line_.clear();
    }
    std::FILE* file_;
    std::string line_;
    std::size_t lines_ = 0;
};

}  // namespace zbwin

#endif  // ZBUDF_TESTS_WINDOWS_HARNESS_H
