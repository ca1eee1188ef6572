// Fuzz target: the external routines of libzbUdr.so, reached the way the
// engine reaches them. The module's entry point firebird_udr_plugin hands
// its function factories to a plugin object of this file, which keeps them
// by name; metadata builders and statuses come from the real IMaster of
// libfbclient. For each call the engine's steps are taken: builders filled
// with the declared parameters (text in some declared character set), the
// factory's setup to lay out its own messages, newItem with routine metadata
// whose result is a VARCHAR(n) of a fuzzed n (or CHAR(n), or n characters
// of UTF8 or UNICODE_FSS, or the catalogue's own length), and execute on an
// in-message laid out by the built metadata, in heap blocks of exactly the
// messages' sizes.
//
// What is fuzzed: the declaration now and then (other argument counts, each
// argument and the result of another SQL type), every NULL flag, every
// value, VARCHAR lengths from 0 to the declared size and beyond it (the
// routine reads at most the declared size), NUL bytes inside VARCHARs, the
// bytes past a VARCHAR's length, the declared result length, and now and
// then a missing message. What must hold:
// - setup refuses a declaration with another number of arguments or an
//   argument or result of another kind than the catalogue's (number or
//   text), with an error naming the routine and the declaration it takes,
//   and sets up every other one;
// - execute refuses a missing message the routine would read;
// - the messages the routine lays out match the catalogue's types, text as
//   bytes (NONE, n bytes; OCTETS, 2n or 4n bytes for a text declared in a
//   double-byte set or GB18030), or as UTF-8 (UTF8, 4n bytes) where any
//   text of the declaration is in UTF8 or UNICODE_FSS, the result of as many
//   characters as declared, 1 to 255;
// - the result is NULL exactly when the routine's NULL rule says (any NULL
//   argument gives NULL; IIFI, IIFF and IIFS return the chosen value, the
//   second one for a NULL condition);
// - a non-NULL result equals the legacy entry point's on the same values,
//   the text of a VARCHAR read up to its first NUL, as the routine reads it;
//   in UTF-8 it equals the library's routine on UTF-8 for the same text, and
//   the legacy entry point's where every text is ASCII (the byte and the
//   character routines answer alike there); from valid UTF-8 comes valid
//   UTF-8;
//   where the legacy double result is an infinity or NaN, the routine
//   fails with the engine's error for that legacy result instead;
// - a text result fits its declared length: a longer one keeps its first n
//   characters (bytes, or UTF-8 characters) when the rest is blanks and
//   fails with the string-truncation error otherwise, with the result left
//   NULL.
#include "fuzz_support.h"
#include "utf8_model.h"
#include "../udr/engine_stand_ins.h"
#include "zbudf.h"
#include "zbudf_internal.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <vector>

using namespace Firebird;

// The module's entry point (src/udr/routines.cpp), linked into this target.
extern "C" FB_DLL_EXPORT FB_BOOLEAN* FB_UDR_PLUGIN_ENTRY_POINT(IStatus* status, FB_BOOLEAN* their_unload_flag,
                                                               IUdrPlugin* plugin);

namespace {

using zbfuzz::Args;
using zbfuzz::check;
using zbfuzz::fail;
using zbfuzz::same_bits;
using zbfuzz::show;
using zbfuzz::take_result;
using zbfuzz::Text;

// ---- The catalogue, read from the module's own getudf ------------------------

enum class Type { integer, real, text };

struct Field {
    Type type;
    unsigned length = 0;  // n of CSTRING(n)
};

struct Function {
    std::string sql_name;
    std::string entry;
    std::vector<Field> args;
    Field result;
    IUdrFunctionFactory* factory = nullptr;
};

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s)
{
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

Field parse_type(const std::string& text, const std::string& entry)
{
    const std::string t = upper(trimmed(text));
    if (t.rfind("DOUBLE PRECISION", 0) == 0) return {Type::real};
    if (t.rfind("INTEGER", 0) == 0) return {Type::integer};
    if (t.rfind("CSTRING(", 0) == 0) return {Type::text, static_cast<unsigned>(std::stoul(t.substr(8)))};
    fail("catalogue type not understood", entry + ": " + text);
}

// One entry per entry point (ROUND and RND share ZB_round).
std::vector<Function> read_catalogue()
{
    std::vector<Function> functions;
    const std::int32_t two = 2;
    const auto count = static_cast<std::uint32_t>(getparam(&two));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string text = getudf(&i);
        const std::string up = upper(text);
        const std::size_t name_end = text.find(' ');
        const std::size_t entry_begin = text.find_first_not_of(' ', name_end);
        const std::size_t entry_end = text.find(' ', entry_begin);
        const std::size_t returns = up.find("RETURNS");
        check(name_end != std::string::npos && entry_end != std::string::npos && returns != std::string::npos,
              "catalogue entry not understood", text);
        Function f;
        f.sql_name = text.substr(0, name_end);
        f.entry = text.substr(entry_begin, entry_end - entry_begin);
        const std::string arg_text = text.substr(entry_end, returns - entry_end);
        std::size_t from = 0;
        while (!trimmed(arg_text.substr(from)).empty()) {
            const std::size_t comma = arg_text.find(',', from);
            f.args.push_back(parse_type(arg_text.substr(from, comma - from), f.entry));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        f.result = parse_type(text.substr(returns + 7), f.entry);
        const bool known = std::any_of(functions.begin(), functions.end(),
                                       [&](const Function& g) { return g.entry == f.entry; });
        if (!known) functions.push_back(f);
    }
    return functions;
}

// ---- The engine's side of the interfaces -------------------------------------

IMaster* master()
{
    static IMaster* m = fb_get_master_interface();
    return m;
}

// A status of the master's, disposed of at the end of the scope.
class Status {
public:
    Status() : raw_(master()->getStatus()), wrapper_(raw_) {}
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    ~Status() { raw_->dispose(); }
    CheckStatusWrapper* get() { return &wrapper_; }
    bool failed() const { return (raw_->getState() & IStatus::STATE_ERRORS) != 0; }
    bool has(intptr_t code) const
    {
        for (const intptr_t* v = raw_->getErrors(); v != nullptr && *v != isc_arg_end; v += 2)
            if (v[0] == isc_arg_gds && v[1] == code) return true;
        return false;
    }
    // Whether a string argument of the error holds `part`.
    bool says(const std::string& part) const
    {
        for (const intptr_t* v = raw_->getErrors(); v != nullptr && *v != isc_arg_end; v += 2)
            if (v[0] == isc_arg_string &&
                std::string(reinterpret_cast<const char*>(v[1])).find(part) != std::string::npos)
                return true;
        return false;
    }
    void expect_clean(const char* what, const std::string& detail)
    {
        check(!failed(), what, detail);
        raw_->init();
    }

private:
    IStatus* raw_;
    CheckStatusWrapper wrapper_;
};

template <typename T>
struct Released {
    void operator()(T* p) const
    {
        if (p != nullptr) p->release();
    }
};
using Builder = std::unique_ptr<IMetadataBuilder, Released<IMetadataBuilder>>;
using MessageMetadata = std::unique_ptr<IMessageMetadata, Released<IMessageMetadata>>;

// Character sets a declaration may name, and the bytes a character takes.
struct Charset {
    unsigned id;
    unsigned bytes;
};
// NONE, UTF8, WIN1251, UNICODE_FSS, SJIS_0208, GB18030
constexpr Charset charsets[] = {{0, 1}, {4, 4}, {52, 1}, {3, 3}, {5, 2}, {69, 4}};

void declare(Status& st, IMetadataBuilder* b, unsigned index, const Field& f, Charset cs, bool fixed = false)
{
    // Each call through a status clears it first: check every one.
    const auto set = [&](void (IMetadataBuilder::*setter)(CheckStatusWrapper*, unsigned, unsigned), unsigned value) {
        (b->*setter)(st.get(), index, value);
        st.expect_clean("declaring a parameter", std::to_string(index));
    };
    switch (f.type) {
    case Type::integer:
        set(&IMetadataBuilder::setType<CheckStatusWrapper>, SQL_LONG);
        set(&IMetadataBuilder::setLength<CheckStatusWrapper>, 4);
        break;
    case Type::real:
        set(&IMetadataBuilder::setType<CheckStatusWrapper>, SQL_DOUBLE);
        set(&IMetadataBuilder::setLength<CheckStatusWrapper>, 8);
        break;
    case Type::text:
        set(&IMetadataBuilder::setType<CheckStatusWrapper>, fixed ? SQL_TEXT : SQL_VARYING);
        set(&IMetadataBuilder::setCharSet<CheckStatusWrapper>, cs.id);
        set(&IMetadataBuilder::setLength<CheckStatusWrapper>, f.length * cs.bytes);
        break;
    }
}

// A declaration other than the catalogue's: SQL types of both kinds and of
// neither, with their lengths (text: bytes) and scales.
struct SqlType {
    unsigned type;
    unsigned length;
    int scale = 0;
};
constexpr SqlType other_types[] = {
    {SQL_SHORT, 2},      {SQL_LONG, 4},    {SQL_INT64, 8, -2}, {SQL_FLOAT, 4},
    {SQL_DOUBLE, 8},     {SQL_TEXT, 10},   {SQL_VARYING, 1},   {SQL_VARYING, 300},
    {SQL_TYPE_DATE, 4},  {SQL_TYPE_TIME, 4}, {SQL_TIMESTAMP, 8}, {SQL_BOOLEAN, 1},
    {SQL_BLOB, 8},
};

bool number_type(unsigned t)
{
    return t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64 || t == SQL_FLOAT || t == SQL_DOUBLE;
}
bool text_type(unsigned t) { return t == SQL_TEXT || t == SQL_VARYING; }
bool same_kind(unsigned t, const Field& f)
{
    return f.type == Type::text ? text_type(t) : number_type(t);
}

void declare_other(Status& st, IMetadataBuilder* b, unsigned index, const SqlType& t)
{
    b->setType(st.get(), index, t.type);
    st.expect_clean("declaring a parameter", std::to_string(index));
    b->setLength(st.get(), index, t.length);
    st.expect_clean("declaring a parameter", std::to_string(index));
    b->setScale(st.get(), index, t.scale);
    st.expect_clean("declaring a parameter", std::to_string(index));
}

// ---- The legacy entry points on the same values ------------------------------

struct Value {
    bool null = false;
    std::int32_t i = 0;
    double d = 0.0;
    std::string s;  // the text as the routine reads it: up to its first NUL
};

struct Answer {
    std::int32_t i = 0;
    double d = 0.0;
    std::string s;
};

// The answer of the legacy entry point, or in UTF-8 of the library's routine
// on UTF-8 where the encoding matters.
Answer legacy(const Function& f, std::vector<Value>& v, Args& a, zb::Encoding encoding,
              const std::vector<unsigned>& bytes_per_character)
{
    // Each text argument in a block of its declared size (or its length)
    // plus the NUL, as the server hands it to the legacy entry point, of
    // bytes_per_character[k] bytes a character (4 in UTF-8).
    std::vector<std::unique_ptr<Text>> texts(v.size());
    for (std::size_t k = 0; k < v.size(); ++k)
        if (f.args[k].type == Type::text)
            texts[k] = std::make_unique<Text>(v[k].s, bytes_per_character[k] * f.args[k].length, a.flag());
    const auto I = [&](std::size_t k) { return &v[k].i; };
    const auto D = [&](std::size_t k) { return &v[k].d; };
    const auto T = [&](std::size_t k) { return texts[k]->get(); };
    const auto in_arg = [&](std::size_t k, const char* r) { return std::string(texts[k]->inside(r, f.entry.c_str())); };
    const auto integer = [](std::int32_t x) { Answer r; r.i = x; return r; };
    const auto real = [](double x) { Answer r; r.d = x; return r; };
    const auto text = [](std::string s) { Answer r; r.s = std::move(s); return r; };
    const std::string& e = f.entry;
    const char* name = e.c_str();

    if (encoding == zb::Encoding::utf8) {
        constexpr zb::Encoding u8 = zb::Encoding::utf8;
        if (e == "ZB_cmpstr") return integer(zb::compare_text(T(0), T(1), v[2].i, u8));
        if (e == "ZB_length") return integer(zb::text_length(T(0), u8));
        if (e == "ZB_substr") return text(in_arg(0, zb::substring(T(0), v[1].i, v[2].i, u8)));
        if (e == "ZB_instr") return integer(zb::position_of(T(0), T(1), u8));
        if (e == "ZB_s_upper") return text(in_arg(0, zb::upper_1251(T(0), u8)));
        if (e == "ZB_formatfloat") {
            char out[zbfuzz::result_size];
            return text(std::string(out, zb::write_formatfloat(T(0), v[1].d, out, u8)));
        }
    }
    if (e == "ZB_bitand") return integer(ZB_bitand(I(0), I(1)));
    if (e == "ZB_bitor") return integer(ZB_bitor(I(0), I(1)));
    if (e == "ZB_bitxor") return integer(ZB_bitxor(I(0), I(1)));
    if (e == "ZB_bitnot") return integer(ZB_bitnot(I(0)));
    if (e == "ZB_chkbit") return integer(ZB_chkbit(I(0), I(1)));
    if (e == "ZB_cmpint") return integer(ZB_cmpint(I(0), I(1), I(2)));
    if (e == "ZB_cmpfloat") return integer(ZB_cmpfloat(D(0), D(1), I(2)));
    if (e == "ZB_cmpstr") return integer(ZB_cmpstr(T(0), T(1), I(2)));
    if (e == "ZB_iifi") return integer(ZB_iifi(I(0), I(1), I(2)));
    if (e == "ZB_iiff") return real(ZB_iiff(I(0), D(1), D(2)));
    if (e == "ZB_iifs") {
        const char* r = ZB_iifs(I(0), T(1), T(2));
        return text(in_arg(r == T(1) ? 1 : 2, r));
    }
    if (e == "ZB_length") return integer(ZB_length(T(0)));
    if (e == "ZB_trim") return text(in_arg(0, ZB_trim(T(0))));
    if (e == "ZB_ltrim") return text(in_arg(0, ZB_ltrim(T(0))));
    if (e == "ZB_rtrim") return text(in_arg(0, ZB_rtrim(T(0))));
    if (e == "ZB_substr") return text(in_arg(0, ZB_substr(T(0), I(1), I(2))));
    if (e == "ZB_instr") return integer(ZB_instr(T(0), T(1)));
    if (e == "ZB_s_upper") return text(in_arg(0, ZB_s_upper(T(0))));
    if (e == "ZB_externalref") return integer(ZB_externalref(T(0)));
    if (e == "ZB_round") return real(ZB_round(D(0), I(1)));
    if (e == "ZB_abs") return real(ZB_abs(D(0)));
    if (e == "ZB_sign") return real(ZB_sign(D(0)));
    if (e == "ZB_mod") return integer(ZB_mod(I(0), I(1)));
    if (e == "ZB_safediv") return real(ZB_safediv(D(0), D(1), D(2)));
    if (e == "ZB_num_to_str") return text(take_result(ZB_num_to_str(D(0)), name));
    if (e == "ZB_format") return text(take_result(ZB_format(D(0), I(1), I(2)), name));
    if (e == "ZB_str_to_num") return real(ZB_str_to_num(T(0)));
    if (e == "ZB_formatfloat") return text(take_result(ZB_formatfloat(T(0), D(1)), name));
    if (e == "ZB_encode_date") return real(ZB_encode_date(I(0), I(1), I(2)));
    if (e == "ZB_encode_time") return real(ZB_encode_time(I(0), I(1), I(2)));
    if (e == "ZB_day") return integer(ZB_day(D(0)));
    if (e == "ZB_month") return integer(ZB_month(D(0)));
    if (e == "ZB_year") return integer(ZB_year(D(0)));
    if (e == "ZB_day_of_week") return integer(ZB_day_of_week(D(0)));
    if (e == "ZB_date_to_str") return text(take_result(ZB_date_to_str(D(0)), name));
    if (e == "ZB_str_to_date") return real(ZB_str_to_date(T(0)));
    if (e == "ZB_begin_of_period") return real(ZB_begin_of_period(D(0), T(1)));
    if (e == "ZB_end_of_period") return real(ZB_end_of_period(D(0), T(1)));
    if (e == "ZB_rangebegin") return integer(ZB_rangebegin(I(0), I(1)));
    if (e == "ZB_rangeend") return integer(ZB_rangeend(I(0), I(1)));
    fail("no legacy call for", e);
}

bool chooses_value(const std::string& entry) { return entry == "ZB_iifi" || entry == "ZB_iiff" || entry == "ZB_iifs"; }

// ---- One call ------------------------------------------------------------------

std::string describe(const Function& f, const std::vector<Value>& v)
{
    std::string d = f.sql_name + "(";
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (k > 0) d += ", ";
        if (v[k].null) d += "NULL";
        else if (f.args[k].type == Type::integer) d += std::to_string(v[k].i);
        else if (f.args[k].type == Type::real) d += show(v[k].d);
        else d += '"' + v[k].s + '"';
    }
    return d + ")";
}

template <typename T>
void put(unsigned char* block, unsigned offset, T value)
{
    std::memcpy(block + offset, &value, sizeof value);
}

template <typename T>
T get(const unsigned char* block, unsigned offset)
{
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

struct Block {
    explicit Block(unsigned size) : bytes(static_cast<unsigned char*>(std::malloc(size))), length(size)
    {
        if (bytes == nullptr && size > 0) std::abort();
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { std::free(bytes); }
    unsigned char* bytes;
    unsigned length;
};

void call(const Function& f, Args& a)
{
    Status st;
    zbtest::Context context(master(), "fuzz.fdb");
    const unsigned n_args = static_cast<unsigned>(f.args.size());
    const char* name = f.entry.c_str();

    // One call in eight declares other types: the catalogue's number of
    // arguments or one more or fewer, each argument and the result of the
    // catalogue's type or of one of other_types.
    const bool other_declaration = a.byte() % 8 == 0;
    unsigned n_declared = n_args;
    std::vector<int> other(n_args + 2, -1);  // an index of other_types, or -1
    bool declaration_fits = true;
    if (other_declaration) {
        const unsigned change = a.byte() % 4;
        if (change == 1) n_declared = n_args + 1;
        if (change == 2 && n_args > 0) n_declared = n_args - 1;
        declaration_fits = n_declared == n_args;
        for (unsigned k = 0; k <= n_declared; ++k) {
            const bool is_result = k == n_declared;
            const bool extra = !is_result && k >= n_args;
            if (extra || a.byte() % 3 == 0)
                other[k] = a.byte() % static_cast<int>(std::size(other_types));
            if (other[k] >= 0 && !extra) {
                const Field& catalogue = is_result ? f.result : f.args[k];
                declaration_fits = declaration_fits && same_kind(other_types[other[k]].type, catalogue);
            }
        }
    }

    // The builders the engine fills from the declaration: text in the
    // declared character set, which the routine's setup replaces by its own.
    const Charset declared_cs = charsets[a.byte() % std::size(charsets)];
    Builder in_builder(master()->getMetadataBuilder(st.get(), n_declared));
    st.expect_clean("getMetadataBuilder", name);
    Builder out_builder(master()->getMetadataBuilder(st.get(), 1));
    st.expect_clean("getMetadataBuilder", name);
    for (unsigned k = 0; k < n_declared; ++k) {
        if (other[k] >= 0) declare_other(st, in_builder.get(), k, other_types[other[k]]);
        else declare(st, in_builder.get(), k, f.args[k], declared_cs);
    }
    declare(st, out_builder.get(), 0, f.result, declared_cs);
    MessageMetadata declared_in(in_builder->getMetadata(st.get()));
    st.expect_clean("the declared parameters' metadata", name);

    // The declared result: the catalogue's length, or VARCHAR(n) of any n
    // (beyond 255 too), CHAR(n), in the arguments' character set or another.
    unsigned declared = f.result.length;
    Builder result_builder(master()->getMetadataBuilder(st.get(), 1));
    st.expect_clean("getMetadataBuilder", name);
    Field result = f.result;
    bool fixed = false;
    Charset result_cs = declared_cs;
    if (f.result.type == Type::text) {
        const unsigned mode = a.byte() % 6;
        if (mode >= 2) result.length = declared = 1 + a.byte() % (mode == 5 ? 300u : 255u);
        if (mode == 3) fixed = true;
        if (mode == 4) result_cs = charsets[a.byte() % std::size(charsets)];
    }
    const int other_result = other[n_declared];
    if (other_result >= 0) {
        declare_other(st, result_builder.get(), 0, other_types[other_result]);
        if (f.result.type == Type::text) declared = other_types[other_result].length;
    } else {
        declare(st, result_builder.get(), 0, result, result_cs, fixed);
    }
    MessageMetadata declared_out(result_builder->getMetadata(st.get()));
    st.expect_clean("declaring the result", name);
    const unsigned limit = std::min(declared, 255u);

    // Text travels as UTF-8 where any text of the declaration is in UTF8 or
    // UNICODE_FSS, 4 bytes a character.
    const auto unicode = [&](IMessageMetadata* m) {
        for (unsigned k = 0; k < m->getCount(st.get()); ++k) {
            const unsigned cs = m->getCharSet(st.get(), k);
            if (text_type(m->getType(st.get(), k) & ~1u) && (cs == 3 || cs == 4)) return true;
        }
        return false;
    };
    const bool in_utf8 = unicode(declared_in.get()) || unicode(declared_out.get());
    st.expect_clean("reading the declaration", name);
    const zb::Encoding encoding = in_utf8 ? zb::Encoding::utf8 : zb::Encoding::bytes;
    // As bytes, a text declared in a multi-byte set takes as many bytes a
    // character as that set's widest, in OCTETS.
    // (an argument of another type declared in NONE).
    const auto own_charset = [&](Charset cs) { return in_utf8 ? 4u : cs.bytes > 1 ? 1u : 0u; };
    std::vector<unsigned> per_character(n_args);
    std::vector<unsigned> arg_charset(n_args);
    for (unsigned k = 0; k < n_args; ++k) {
        const Charset cs = k < n_declared && other[k] >= 0 ? charsets[0] : declared_cs;
        per_character[k] = in_utf8 ? 4 : cs.bytes;
        arg_charset[k] = own_charset(cs);
    }
    const Charset own_result_cs = other_result >= 0 ? charsets[0] : result_cs;
    const unsigned result_per_character = in_utf8 ? 4 : own_result_cs.bytes;

    zbtest::RoutineMetadata metadata(f.sql_name, "zbUdr!" + f.entry, declared_in.get(), declared_out.get());
    f.factory->setup(st.get(), &context, &metadata, in_builder.get(), out_builder.get());
    if (!declaration_fits) {
        check(st.failed(), "a declaration of other kinds was set up", name);
        check(st.says("zbUdr!" + f.entry + " is declared " + f.sql_name) &&
                  st.says("; the routine takes " + f.entry),
              "the refusal does not name the routine and its declaration", name);
        return;
    }
    st.expect_clean("setup", name);
    MessageMetadata in_meta(in_builder->getMetadata(st.get()));
    st.expect_clean("the routine's message metadata", name);
    MessageMetadata out_meta(out_builder->getMetadata(st.get()));
    st.expect_clean("the routine's message metadata", name);

    // The routine's messages carry the catalogue's types, text as bytes or
    // as UTF-8.
    check(in_meta->getCount(st.get()) == n_args && out_meta->getCount(st.get()) == 1, "message field count", name);
    const auto expect_field = [&](IMessageMetadata* m, unsigned k, const Field& fd, unsigned text_length,
                                  unsigned width, unsigned charset) {
        const unsigned type = m->getType(st.get(), k) & ~1u;
        const unsigned want = fd.type == Type::integer ? SQL_LONG : fd.type == Type::real ? SQL_DOUBLE : SQL_VARYING;
        check(type == want, "message field type", f.entry + " field " + std::to_string(k));
        if (fd.type == Type::text)
            check(m->getLength(st.get(), k) == width * text_length && m->getCharSet(st.get(), k) == charset,
                  "message text field", f.entry + " field " + std::to_string(k));
    };
    for (unsigned k = 0; k < n_args; ++k)
        expect_field(in_meta.get(), k, f.args[k], f.args[k].length, per_character[k], arg_charset[k]);
    // The result as long as the declared one, 1 to 255 characters.
    expect_field(out_meta.get(), 0, f.result, std::max(1u, limit), result_per_character, own_charset(own_result_cs));

    IExternalFunction* routine = f.factory->newItem(st.get(), &context, &metadata);
    st.expect_clean("newItem", name);
    check(routine != nullptr, "newItem gave no routine", name);

    // The in-message: every byte fuzzed first (padding, bytes past a
    // VARCHAR's length), then each field's NULL flag and value.
    Block in(in_meta->getMessageLength(st.get()));
    const std::uint8_t fill = a.byte();
    for (unsigned k = 0; k < in.length; ++k) in.bytes[k] = static_cast<std::uint8_t>(fill + k * 37u);
    std::vector<Value> values(n_args);
    for (unsigned k = 0; k < n_args; ++k) {
        Value& v = values[k];
        const unsigned offset = in_meta->getOffset(st.get(), k);
        const unsigned null_offset = in_meta->getNullOffset(st.get(), k);
        const std::uint8_t b = a.byte();
        v.null = b % 8 == 0;
        // Any non-zero flag is NULL.
        put<ISC_SHORT>(in.bytes, null_offset,
                       v.null ? static_cast<ISC_SHORT>(b & 0x80 ? -1 : 1 + (b >> 3)) : ISC_SHORT{0});
        switch (f.args[k].type) {
        case Type::integer:
            v.i = a.integer();
            put(in.bytes, offset, v.i);
            break;
        case Type::real:
            v.d = a.real();
            put(in.bytes, offset, v.d);
            break;
        case Type::text: {
            // Bytes, or UTF-8 of up to n characters (now and then any bytes
            // of up to the field's 4n).
            const unsigned size = per_character[k] * f.args[k].length;
            const std::string s = in_utf8 ? zbfuzz::utf8::any_text(a, f.args[k].length) : a.text(size);
            std::memcpy(in.bytes + offset + 2, s.data(), s.size());
            // The length is the text's, or now and then anything up to
            // 65535: the routine reads no more than the declared size.
            const unsigned length = a.byte() % 16 == 0 ? a.byte() * 257u : static_cast<unsigned>(s.size());
            put(in.bytes, offset, static_cast<ISC_USHORT>(length));
            const std::string seen(reinterpret_cast<const char*>(in.bytes + offset + 2), std::min(length, size));
            v.s = seen.substr(0, seen.find('\0'));
            break;
        }
        }
    }

    Block out(out_meta->getMessageLength(st.get()));
    std::memset(out.bytes, 0xA5, out.length);
    // Now and then a message is missing: the engine passes no input message
    // to a routine without arguments, and the frame refuses any other.
    const unsigned missing = a.byte() % 32;
    const bool no_in = missing == 0 || (n_args == 0 && missing < 16);
    const bool no_out = missing == 1;
    routine->execute(st.get(), &context, no_in ? nullptr : in.bytes, no_out ? nullptr : out.bytes);
    // Every later call through the status clears it: read it now.
    const bool failed = st.failed();
    const bool truncation = st.has(isc_string_truncation);
    const bool non_finite = st.has(isc_expression_eval_err) && st.says(f.sql_name);
    const bool overflow = non_finite && st.has(isc_udf_fp_overflow);
    const bool invalid = non_finite && st.has(isc_udf_fp_nan);
    routine->dispose();
    if (no_out || (no_in && n_args > 0)) {
        check(failed, "a missing message was not refused", name);
        return;
    }
    const std::string d = describe(f, values) + " declared " + std::to_string(declared);

    const bool result_null = get<ISC_SHORT>(out.bytes, out_meta->getNullOffset(st.get(), 0)) != 0;
    const unsigned out_offset = out_meta->getOffset(st.get(), 0);

    // The NULL rule.
    bool expect_null = false;
    if (chooses_value(f.entry)) {
        // cond, x, y: a NULL condition chooses y; the chosen value's NULL is
        // the result's. The legacy entry point reads the condition as 0.
        const bool first = !values[0].null && values[0].i != 0;
        expect_null = values[first ? 1 : 2].null;
        if (values[0].null) values[0].i = 0;
    } else {
        expect_null = std::any_of(values.begin(), values.end(), [](const Value& v) { return v.null; });
    }
    if (expect_null) {
        check(!failed, "an error where NULL was due", d);
        check(result_null, "result not NULL where an argument is", d);
        return;
    }

    if (f.entry == "ZB_now") {
        check(!failed && !result_null, "NOW failed", d);
        const double now = get<double>(out.bytes, out_offset);
        check(now > 40000.0 && now < 2958466.0, "NOW", show(now));
        return;
    }
    if (f.entry == "ZB_gettickcount") {
        check(!failed && !result_null, "GETTICKCOUNT failed", d);
        return;
    }

    const Answer want = legacy(f, values, a, encoding, per_character);
    bool texts_ascii = true, texts_valid = true;
    for (unsigned k = 0; k < n_args; ++k) {
        if (f.args[k].type != Type::text) continue;
        texts_ascii = texts_ascii && zbfuzz::utf8::ascii(values[k].s) && values[k].s.size() <= f.args[k].length;
        texts_valid = texts_valid && zbfuzz::utf8::valid(values[k].s);
    }
    if (in_utf8 && texts_ascii) {
        // On ASCII the routines in characters answer as the byte routines.
        const Answer bytes = legacy(f, values, a, zb::Encoding::bytes, std::vector<unsigned>(n_args, 1));
        check(bytes.i == want.i && same_bits(bytes.d, want.d) && bytes.s == want.s,
              "UTF-8 and bytes differ on ASCII", d);
    }
    switch (f.result.type) {
    case Type::integer:
        check(!failed && !result_null, "integer result failed or NULL", d);
        check(get<std::int32_t>(out.bytes, out_offset) == want.i, "differs from the legacy entry point",
              d + ": " + std::to_string(get<std::int32_t>(out.bytes, out_offset)) + " vs " + std::to_string(want.i));
        break;
    case Type::real:
        if (!std::isfinite(want.d)) {
            check(failed && (std::isnan(want.d) ? invalid : overflow),
                  "no error of a legacy function's non-finite result", d + ": " + show(want.d));
            check(result_null, "a result beside the non-finite error", d);
            break;
        }
        check(!failed && !result_null, "double result failed or NULL", d);
        check(same_bits(get<double>(out.bytes, out_offset), want.d), "differs from the legacy entry point",
              d + ": " + show(get<double>(out.bytes, out_offset)) + " vs " + show(want.d));
        break;
    case Type::text: {
        // The legacy text held to the declared length: its first `limit`
        // characters (bytes, or UTF-8 characters) end at byte `cut`.
        const std::string& t = want.s;
        std::size_t cut = std::min<std::size_t>(t.size(), std::size_t{limit} * result_per_character);
        if (in_utf8) {
            const auto cs = zbfuzz::utf8::characters(t);
            cut = cs.size() <= limit ? t.size() : cs[limit].offset;
        }
        const bool fits = t.find_first_not_of(' ', cut) == std::string::npos;
        if (!fits) {
            check(failed && truncation, "no string-truncation error",
                  d + ": \"" + t + "\"");
            check(result_null, "a result beside the truncation error", d);
            break;
        }
        check(!failed && !result_null, "text result failed or NULL", d + ": \"" + t + "\"");
        const auto length = get<ISC_USHORT>(out.bytes, out_offset);
        check(length <= result_per_character * limit && length <= result_per_character * 255,
              "text result longer than declared", d);
        const std::string got(reinterpret_cast<const char*>(out.bytes + out_offset + 2), length);
        check(got == t.substr(0, cut), "differs from the legacy entry point",
              d + ": \"" + got + "\" vs \"" + t + "\"");
        if (in_utf8 && texts_valid)
            check(zbfuzz::utf8::valid(got), "invalid UTF-8 out of valid UTF-8", d + ": \"" + got + "\"");
        break;
    }
    }
}

std::vector<Function>& functions()
{
    static std::vector<Function> all = [] {
        std::vector<Function> fs = read_catalogue();
        static zbtest::Plugin plugin(master());
        Status st;
        FB_BOOLEAN unloaded = FB_FALSE;
        FB_UDR_PLUGIN_ENTRY_POINT(st.get(), &unloaded, &plugin);
        st.expect_clean("firebird_udr_plugin", "");
        check(plugin.twice == 0, "a routine registered twice");
        check(plugin.others == 0, "the module registers procedures or triggers");
        check(plugin.functions.size() == fs.size(), "routines and catalogue entry points differ in number",
              std::to_string(plugin.functions.size()) + " vs " + std::to_string(fs.size()));
        for (Function& f : fs) {
            const auto it = plugin.functions.find(f.entry);
            check(it != plugin.functions.end(), "no routine for", f.entry);
            f.factory = it->second;
        }
        return fs;
    }();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<Function>& fs = functions();
    Args a(data, size);
    for (int calls = 0; calls < 4 && !a.empty(); ++calls) call(fs[a.byte() % fs.size()], a);
    return 0;
}
