// Fuzz target: the text routines on UTF-8, as the external routines call
// them for text declared in UTF8 (LEN, TRIM, LTRIM, RTRIM, SUBSTR, INSTR,
// S_UPPER, CMPSTR, FORMATFLOAT). The texts are valid UTF-8 of up to the
// declared number of characters, now and then any bytes of up to 4 bytes a
// character; each sits in a heap block of its own, exactly as long as the
// text or as the field's 4n bytes and the NUL, so that AddressSanitizer
// reports a byte read or written past it. What must hold, against the model
// of utf8_model.h and the byte routines:
// - every result that points into its argument lies in it, ends at its NUL,
//   and is whole characters of it; from valid UTF-8 comes valid UTF-8;
// - LEN, SUBSTR and INSTR count characters by the rules they follow in
//   bytes (a single blank counts 0; positions before 1 count toward the
//   length; an empty pattern is at 1; a pattern matches whole characters);
// - the trims remove U+0020 only;
// - S_UPPER changes exactly a..z, а..я, ё, є, ї, і and ґ into their
//   capitals, keeps the length in bytes, and is idempotent;
// - CMPSTR's codes agree with one order, by code point on valid UTF-8, in
//   which blanks after the end do not count;
// - FORMATFLOAT writes what the byte routine writes for the mask with each
//   character above ASCII in place of one byte, held to the 255 bytes of
//   the result or the overflow mark.
#include "fuzz_support.h"
#include "utf8_model.h"
#include "zbudf.h"
#include "zbudf_internal.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

using zb::Encoding;
using zbfuzz::Args;
using zbfuzz::check;
using zbfuzz::Text;
namespace utf8 = zbfuzz::utf8;

constexpr Encoding u8 = Encoding::utf8;

std::string quoted(std::string_view s) { return '"' + std::string(s) + '"'; }

// A text argument of VARCHAR(n) in UTF8: at most 4n bytes.
std::unique_ptr<Text> argument(Args& a, std::size_t n)
{
    return std::make_unique<Text>(utf8::any_text(a, n), 4 * n, a.flag());
}

// The result lies in the argument and is whole characters of it: it starts
// where one of them starts and ends where one ends (or at the end).
std::string_view whole_characters(const Text& t, const char* r, const char* what)
{
    const std::string_view v = t.inside(r, what);
    const auto start = static_cast<std::size_t>(r - t.get());
    const std::size_t end = start + v.size();
    const std::string& s = t.original();
    bool begins = start == s.size(), ends = end == s.size();
    for (const utf8::Character& c : utf8::characters(s)) {
        begins = begins || c.offset == start;
        ends = ends || c.offset == end;
    }
    check(begins && ends, what, "result splits a character: " + quoted(s));
    if (utf8::valid(t.original())) check(utf8::valid(v), what, "invalid UTF-8 out of valid UTF-8");
    return v;
}

void len(Args& a)
{
    const auto t = argument(a, 180);
    const std::string& s = t->original();
    const auto expected = static_cast<std::int32_t>(s == " " ? 0 : utf8::characters(s).size());
    check(zb::text_length(t->get(), u8) == expected, "LEN", quoted(s));
    check(std::string_view(t->get()) == s, "LEN changed its argument");
}

void trims(Args& a)
{
    const int which = a.byte() % 3;
    const auto t = argument(a, 180);
    const std::string s = t->original();
    const char* name = which == 0 ? "TRIM" : which == 1 ? "LTRIM" : "RTRIM";
    char* r = which == 0 ? zb::trim_both(t->get()) : which == 1 ? zb::trim_left(t->get()) : zb::trim_right(t->get());
    const std::string_view v = whole_characters(*t, r, name);
    const std::size_t lead = std::min(s.find_first_not_of(' '), s.size());
    const std::size_t last = s.find_last_not_of(' ');
    const std::size_t end = last == std::string::npos ? 0 : last + 1;
    const std::size_t from = which != 2 ? lead : 0;
    const std::size_t to = which != 1 ? std::max(end, from) : s.size();
    check(v == std::string_view(s).substr(from, to - from), name, quoted(s) + " -> " + quoted(v));
}

void substr(Args& a)
{
    const auto t = argument(a, 180);
    const std::int32_t start = a.flag() ? a.integer() : static_cast<std::int32_t>(a.byte() % 200) - 10;
    const std::int32_t length = a.flag() ? a.integer() : static_cast<std::int32_t>(a.byte() % 200) - 10;
    const std::string s = t->original();
    const std::string_view v = whole_characters(*t, zb::substring(t->get(), start, length, u8), "SUBSTR");
    // Characters start .. start + length - 1 counted from 1, of those the text has.
    const auto cs = utf8::characters(s);
    const auto n = static_cast<std::int64_t>(cs.size());
    const std::int64_t first = std::max<std::int64_t>(start, 1);
    const std::int64_t stop = std::min<std::int64_t>(std::int64_t{start} + length, n + 1);
    std::string expected;
    for (std::int64_t i = first; i < stop; ++i) {
        const utf8::Character& c = cs[static_cast<std::size_t>(i - 1)];
        expected += s.substr(c.offset, c.size);
    }
    check(v == expected, "SUBSTR",
          quoted(s) + " " + std::to_string(start) + " " + std::to_string(length) + " -> " + quoted(v));
}

void instr(Args& a)
{
    const auto t = argument(a, 180);
    const std::string& s = t->original();
    const auto cs = utf8::characters(s);
    // A pattern from the text itself more often than not, so that it is
    // found, sometimes cut at any byte.
    std::string pattern;
    switch (a.byte() % 4) {
    case 0: pattern = utf8::any_text(a, a.flag() ? 2 : 180); break;
    case 1: pattern = s.substr(std::min<std::size_t>(a.byte(), s.size()), a.byte() % 8); break;
    default:
        if (!cs.empty()) {
            const std::size_t i = a.byte() % cs.size();
            const std::size_t k = std::min<std::size_t>(cs.size() - i, a.byte() % 4);
            const std::size_t end = k == 0 ? cs[i].offset : cs[i + k - 1].offset + cs[i + k - 1].size;
            pattern = s.substr(cs[i].offset, end - cs[i].offset);
        }
    }
    Text p(pattern, 4 * 180, a.flag());
    pattern = p.original();
    const std::int32_t at = zb::position_of(t->get(), p.get(), u8);
    // The first character where the pattern's bytes begin and after whose
    // bytes a character begins (or the text ends).
    std::int32_t expected = pattern.empty() ? 1 : 0;
    for (std::size_t i = 0; i < cs.size() && expected == 0; ++i) {
        if (s.compare(cs[i].offset, pattern.size(), pattern) != 0 || cs[i].offset + pattern.size() > s.size())
            continue;
        const std::size_t end = cs[i].offset + pattern.size();
        const bool ends = end == s.size() || std::any_of(cs.begin(), cs.end(), [&](const utf8::Character& c) {
            return c.offset == end;
        });
        if (ends) expected = static_cast<std::int32_t>(i + 1);
    }
    check(at == expected, "INSTR", quoted(s) + " " + quoted(pattern) + " at " + std::to_string(at));
}

// The capitals S_UPPER writes, by code point.
long capital(long c)
{
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;  // а..я
    switch (c) {
    case 0x451: return 0x401;  // ё
    case 0x454: return 0x404;  // є
    case 0x457: return 0x407;  // ї
    case 0x456: return 0x406;  // і
    case 0x491: return 0x490;  // ґ
    default: return c;
    }
}

void s_upper(Args& a)
{
    const auto t = argument(a, 250);
    const std::string s = t->original();
    char* r = zb::upper_1251(t->get(), u8);
    check(r == t->get(), "S_UPPER", "result is not its argument");
    const std::string_view v = whole_characters(*t, r, "S_UPPER");
    std::string expected;
    for (const utf8::Character& c : utf8::characters(s))
        expected += c.code < 0 ? s.substr(c.offset, c.size) : utf8::encode(capital(c.code));
    check(v == expected, "S_UPPER", quoted(s) + " -> " + quoted(v));
    const std::string once(v);
    check(std::string_view(zb::upper_1251(t->get(), u8)) == once, "S_UPPER", "not idempotent");
}

// -1, 0 or 1: code points of valid UTF-8 in order, a text that has ended
// equal to one that goes on with blanks only.
int model_order(const std::string& x, const std::string& y)
{
    const auto a = utf8::characters(x), b = utf8::characters(y);
    const auto blanks_from = [](const std::vector<utf8::Character>& cs, std::size_t i) {
        return std::all_of(cs.begin() + static_cast<std::ptrdiff_t>(std::min(i, cs.size())), cs.end(),
                           [](const utf8::Character& c) { return c.code == ' '; });
    };
    for (std::size_t i = 0;; ++i) {
        if ((i >= a.size() || i >= b.size()) && blanks_from(a, i) && blanks_from(b, i)) return 0;
        const long p = i < a.size() ? a[i].code : 0, q = i < b.size() ? b[i].code : 0;
        if (p != q) return p < q ? -1 : 1;
    }
}

void cmpstr(Args& a)
{
    const auto x = argument(a, 250);
    std::string ys = utf8::any_text(a, 250);
    if (a.flag()) {  // a prefix of the first, then blanks or more
        const auto cs = utf8::characters(x->original());
        const std::size_t k = cs.empty() ? 0 : a.byte() % (cs.size() + 1);
        ys = x->original().substr(0, k < cs.size() ? cs[k].offset : x->original().size()) +
             std::string(a.byte() % 3, ' ') + (a.flag() ? utf8::text(a, 2) : "");
    }
    Text y(ys, 4 * 250, a.flag());
    std::int32_t r[9];
    for (std::int32_t code = 0; code < 9; ++code) r[code] = zb::compare_text(x->get(), y.get(), code, u8);
    const std::string d = quoted(x->original()) + " " + quoted(y.original());
    check(r[1] + r[2] + r[4] == 1, "CMPSTR: not exactly one of <, =, >", d);
    check(r[3] == (r[1] | r[2]) && r[6] == (r[4] | r[2]) && r[5] == 1 - r[2], "CMPSTR: codes disagree", d);
    check(r[7] == 1 && r[0] == 0 && r[8] == 0, "CMPSTR: codes 0, 7, 8", d);
    check(zb::compare_text(y.get(), x->get(), 1, u8) == r[4], "CMPSTR: not antisymmetric", d);
    if (utf8::valid(x->original()) && utf8::valid(y.original())) {
        const int o = model_order(x->original(), y.original());
        check(r[1] == (o < 0) && r[2] == (o == 0), "CMPSTR: not the order of code points", d);
    }
}

// The mask with every character above ASCII (and every byte that begins
// none) in place of a byte of its own, which the byte routine takes as one
// character too; false when the mask has more such characters than bytes.
bool one_byte_each(const std::string& mask, std::string& bytes, std::map<char, std::string>& back)
{
    std::map<std::string, char> byte_of;
    unsigned next = 0x80;
    for (const utf8::Character& c : utf8::characters(mask)) {
        const std::string k = mask.substr(c.offset, c.size);
        if (c.size == 1 && static_cast<unsigned char>(k[0]) < 0x80) {
            bytes += k;
            continue;
        }
        auto it = byte_of.find(k);
        if (it == byte_of.end()) {
            if (next > 0xFF) return false;
            it = byte_of.emplace(k, static_cast<char>(next++)).first;
            back[it->second] = k;
        }
        bytes += it->second;
    }
    return true;
}

void formatfloat(Args& a)
{
    // A mask of mask characters and any others, and now and then a tail
    // with separators and a zero text from all of Unicode.
    std::string mask = utf8::any_text(a, 60);
    if (a.flag()) mask += "~" + utf8::text(a, 1) + utf8::text(a, 1) + (a.flag() ? "'" : "") + utf8::text(a, 8);
    const double x = a.real();
    Text m(mask, 4 * 60, a.flag());
    mask = m.original();
    char out[zb::result_size + 1];
    out[zb::result_size] = '\x5A';
    const std::size_t n = zb::write_formatfloat(m.get(), x, out, u8);
    const std::string got(out, std::min<std::size_t>(n, zb::result_size));
    const std::string d = quoted(mask) + " " + zbfuzz::show(x) + " -> " + quoted(got);
    check(out[zb::result_size] == '\x5A' && n <= 255 && out[n] == '\0', "FORMATFLOAT: beyond its result", d);
    if (utf8::valid(mask)) check(utf8::valid(got), "FORMATFLOAT: invalid UTF-8 out of a valid mask", d);

    std::string bytes;
    std::map<char, std::string> back;
    if (!one_byte_each(mask, bytes, back)) return;
    char plain[zb::result_size];
    const std::size_t k = zb::write_formatfloat(bytes.c_str(), x, plain);
    const std::string overflow = "**********";
    std::string expected;
    for (std::size_t i = 0; i < k; ++i) {
        const auto it = back.find(plain[i]);
        expected += it == back.end() ? std::string(1, plain[i]) : it->second;
    }
    if (std::string(plain, k) == overflow || expected.size() > 255) expected = overflow;
    check(got == expected, "FORMATFLOAT: not the byte routine's text", d + " vs " + quoted(expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static constexpr zbfuzz::Call calls[] = {
        len, trims, substr, instr, s_upper, cmpstr, formatfloat,
    };
    return zbfuzz::run_calls(data, size, calls);
}
