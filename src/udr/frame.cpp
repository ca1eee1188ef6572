// The parts of the routines' frame that do not depend on the routine: the
// declaration check, the messages' layout, the error statuses, the
// encoding of the text and the declared length of a text result, and
// writing a text result against that length.
#include "frame.h"

#include <cstdint>
#include <cstdio>

namespace zbudr {

namespace {

// SQL types of Firebird 4 that Firebird 3's headers do not name.
constexpr unsigned sql_int128 = 32752;
constexpr unsigned sql_timestamp_tz_ex = 32748;
constexpr unsigned sql_time_tz_ex = 32750;
constexpr unsigned sql_timestamp_tz = 32754;
constexpr unsigned sql_time_tz = 32756;
constexpr unsigned sql_dec16 = 32760;
constexpr unsigned sql_dec34 = 32762;

enum class Kind { number, text, other };

// What the check and its error know of an SQL type: its kind, its name as
// a declaration writes it (text without its length; nullptr for a type
// this frame does not name), and whether it is an integer, which a
// negative scale makes a NUMERIC.
struct TypeName {
    Kind kind;
    const char* name;
    bool integer = false;
};

TypeName type_name(unsigned type)
{
    switch (type) {
    case SQL_SHORT: return {Kind::number, "SMALLINT", true};
    case SQL_LONG: return {Kind::number, "INTEGER", true};
    case SQL_INT64: return {Kind::number, "BIGINT", true};
    case sql_int128: return {Kind::number, "INT128", true};
    case SQL_FLOAT: return {Kind::number, "FLOAT"};
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return {Kind::number, "DOUBLE PRECISION"};
    case sql_dec16: return {Kind::number, "DECFLOAT(16)"};
    case sql_dec34: return {Kind::number, "DECFLOAT(34)"};
    case SQL_TEXT: return {Kind::text, "CHAR"};
    case SQL_VARYING: return {Kind::text, "VARCHAR"};
    case SQL_TYPE_DATE: return {Kind::other, "DATE"};
    case SQL_TYPE_TIME: return {Kind::other, "TIME"};
    case SQL_TIMESTAMP: return {Kind::other, "TIMESTAMP"};
    case sql_time_tz:
    case sql_time_tz_ex: return {Kind::other, "TIME WITH TIME ZONE"};
    case sql_timestamp_tz:
    case sql_timestamp_tz_ex: return {Kind::other, "TIMESTAMP WITH TIME ZONE"};
    case SQL_BOOLEAN: return {Kind::other, "BOOLEAN"};
    case SQL_BLOB: return {Kind::other, "BLOB"};
    case SQL_ARRAY: return {Kind::other, "ARRAY"};
    default: return {Kind::other, nullptr};
    }
}

Kind kind_of(unsigned type) { return type_name(type).kind; }

// One item of a message, as far as the check and its error need it.
struct Item {
    unsigned type = 0;
    unsigned length = 0;  // bytes
    unsigned charset = 0;
    int scale = 0;
};

Item field_of(Status* status, ::Firebird::IMessageMetadata* m, unsigned index)
{
    Item f;
    f.type = m->getType(status, index) & ~1u;
    f.length = m->getLength(status, index);
    f.charset = m->getCharSet(status, index);
    f.scale = m->getScale(status, index);
    return f;
}

unsigned count_of(Status* status, ::Firebird::IMessageMetadata* m)
{
    return m == nullptr ? 0 : m->getCount(status);
}

// A line of text that keeps what fits in its buffer.
class Line {
public:
    void add(const char* s)
    {
        while (*s != '\0' && used_ + 1 < sizeof text_) text_[used_++] = *s++;
        text_[used_] = '\0';
    }
    void add_number(long long n)
    {
        char digits[24];
        std::snprintf(digits, sizeof digits, "%lld", n);
        add(digits);
    }
    const char* get() const { return text_; }

private:
    char text_[768] = "";
    std::size_t used_ = 0;
};

// The SQL type of a field, text lengths in characters.
void add_type(Line& line, const Item& f)
{
    const TypeName t = type_name(f.type);
    if (t.integer && f.scale < 0) {
        line.add("NUMERIC of scale ");
        line.add_number(-f.scale);
    } else if (t.name == nullptr) {
        line.add("type ");
        line.add_number(f.type);
    } else {
        line.add(t.name);
        if (t.kind == Kind::text) {
            line.add("(");
            line.add_number(f.length / bytes_per_character(f.charset));
            line.add(")");
        }
    }
}

// " (A, B) RETURNS C" of a declaration: `count` arguments, field(i) each,
// and the result, when there is one.
template <class Get>
void add_signature(Line& line, unsigned count, Get field, const std::optional<Item>& result)
{
    if (count > 0) {
        line.add(" (");
        for (unsigned i = 0; i < count; ++i) {
            if (i > 0) line.add(", ");
            add_type(line, field(i));
        }
        line.add(")");
    }
    line.add(" RETURNS ");
    if (result) add_type(line, *result);
    else line.add("nothing");
}

Item own_field(FieldType t)
{
    Item f;
    f.type = t.type;
    f.length = t.length;
    f.charset = t.charset;
    return f;
}

bool same_kinds(Status* status, ::Firebird::IMessageMetadata* declared,
                std::span<const FieldType> own)
{
    if (count_of(status, declared) != own.size()) return false;
    for (unsigned i = 0; i < own.size(); ++i) {
        if (kind_of(field_of(status, declared, i).type) != kind_of(own[i].type)) return false;
    }
    return true;
}

// A metadata reference of the caller's, released at the end of the scope.
class Held {
public:
    explicit Held(::Firebird::IMessageMetadata* m) : m_(m) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (m_ != nullptr) m_->release();
    }
    ::Firebird::IMessageMetadata* get() const { return m_; }

private:
    ::Firebird::IMessageMetadata* m_;
};

bool failed(Status* status)
{
    return (status->getState() & ::Firebird::IStatus::STATE_ERRORS) != 0;
}

}  // namespace

void set_truncation_error(Status* status, unsigned declared, std::size_t actual)
{
    // The engine's own string-truncation error, with the numbers the legacy
    // path shows; the engine adds the function's name ("At function ...").
    const intptr_t vector[] = {isc_arg_gds, isc_arith_except,
                               isc_arg_gds, isc_string_truncation,
                               isc_arg_gds, isc_trunc_limits,
                               isc_arg_number, static_cast<intptr_t>(declared),
                               isc_arg_number, static_cast<intptr_t>(actual),
                               isc_arg_end};
    status->setErrors(vector);
}

void set_internal_error(Status* status, const char* routine, const char* what)
{
    char text[128];
    std::snprintf(text, sizeof text, "zbUdr %s: %s", routine, what);
    // setErrors copies the strings of the vector.
    const intptr_t vector[] = {isc_arg_gds, isc_random, isc_arg_string,
                               reinterpret_cast<intptr_t>(text), isc_arg_end};
    status->setErrors(vector);
}

void set_non_finite_error(Status* status, const char* function, double value)
{
    // The vector the engine raises for a legacy function's result; it adds
    // the function's name as context.
    const intptr_t code = std::isnan(value) ? isc_udf_fp_nan : isc_udf_fp_overflow;
    const intptr_t vector[] = {isc_arg_gds, isc_expression_eval_err,
                               isc_arg_gds, code,
                               isc_arg_string, reinterpret_cast<intptr_t>(function),
                               isc_arg_end};
    status->setErrors(vector);
}

std::string declared_name(Status* status, ::Firebird::IRoutineMetadata* metadata)
{
    const char* package = metadata->getPackage(status);
    const char* name = metadata->getName(status);
    std::string full;
    if (package != nullptr && *package != '\0') full = std::string(package) + '.';
    if (name != nullptr) full += name;
    return full;
}

bool declaration_fits(Status* status, ::Firebird::IRoutineMetadata* metadata, const char* entry,
                      std::span<const FieldType> arguments, FieldType result)
{
    const Held declared_in(metadata->getInputMetadata(status));
    const Held declared_out(metadata->getOutputMetadata(status));
    if (failed(status)) return false;
    if (same_kinds(status, declared_in.get(), arguments) &&
        same_kinds(status, declared_out.get(), std::span<const FieldType>(&result, 1)) &&
        !failed(status))
        return true;

    Line line;
    line.add("zbUdr!");
    line.add(entry);
    line.add(" is declared ");
    line.add(declared_name(status, metadata).c_str());
    std::optional<Item> declared_result;
    if (count_of(status, declared_out.get()) > 0)
        declared_result = field_of(status, declared_out.get(), 0);
    add_signature(
        line, count_of(status, declared_in.get()),
        [&](unsigned i) { return field_of(status, declared_in.get(), i); }, declared_result);
    line.add("; the routine takes ");
    line.add(entry);
    add_signature(
        line, static_cast<unsigned>(arguments.size()),
        [&](unsigned i) { return own_field(arguments[i]); }, own_field(result));
    // setErrors copies the strings of the vector.
    const intptr_t vector[] = {isc_arg_gds, isc_random,
                               isc_arg_string, reinterpret_cast<intptr_t>(line.get()),
                               isc_arg_end};
    status->setErrors(vector);
    return false;
}

void describe(Status* status, ::Firebird::IMetadataBuilder* builder,
              std::span<const FieldType> fields)
{
    // As the headers' message macros describe an INTEGER, a DOUBLE
    // PRECISION and a VARCHAR in a character set.
    for (unsigned i = 0; i < fields.size(); ++i) {
        builder->setType(status, i, fields[i].type);
        builder->setLength(status, i, fields[i].length);
        if (fields[i].type == SQL_LONG) builder->setScale(status, i, 0);
        if (fields[i].type == SQL_VARYING) builder->setCharSet(status, i, fields[i].charset);
    }
}

bool message_offsets(Status* status, ::Firebird::IMaster* master, const char* entry,
                     std::span<const FieldType> fields, unsigned* offsets,
                     unsigned* null_offsets)
{
    if (fields.empty()) return true;
    const auto count = static_cast<unsigned>(fields.size());
    ::Firebird::IMetadataBuilder* builder = master->getMetadataBuilder(status, count);
    if (builder == nullptr) {
        set_internal_error(status, entry, "cannot lay out its messages");
        return false;
    }
    describe(status, builder, fields);
    const Held m(builder->getMetadata(status));
    builder->release();
    if (m.get() == nullptr || count_of(status, m.get()) != count) {
        set_internal_error(status, entry, "cannot lay out its messages");
        return false;
    }
    for (unsigned i = 0; i < count; ++i) {
        offsets[i] = m.get()->getOffset(status, i);
        null_offsets[i] = m.get()->getNullOffset(status, i);
    }
    return !failed(status);
}

void lay_out(Status* status, ::Firebird::IRoutineMetadata* metadata, zb::Encoding encoding,
             std::span<FieldType> arguments, FieldType& result)
{
    // The character set of the declared text at `index`, NONE for what is
    // no text.
    const auto charset = [status](::Firebird::IMessageMetadata* m, unsigned index) {
        if (index >= count_of(status, m)) return bytes_charset;
        const Item f = field_of(status, m, index);
        return kind_of(f.type) == Kind::text ? f.charset : bytes_charset;
    };
    const Held declared_in(metadata->getInputMetadata(status));
    const Held declared_out(metadata->getOutputMetadata(status));
    for (unsigned i = 0; i < arguments.size(); ++i) {
        const unsigned characters = arguments[i].length;
        arguments[i] = in_encoding(arguments[i], encoding, charset(declared_in.get(), i));
        // A UTF-8 text declared shorter than its field is held to its
        // declared characters (TextArg::assign).
        if (arguments[i].type == SQL_VARYING && encoding == zb::Encoding::utf8 &&
            i < count_of(status, declared_in.get())) {
            const Item f = field_of(status, declared_in.get(), i);
            const unsigned n = kind_of(f.type) == Kind::text ? f.length / bytes_per_character(f.charset) : 0;
            if (n != 0 && n < characters) arguments[i].held = n;
        }
    }
    // A text result as long as its declaration, in characters of at most
    // longest_result, so that the engine checks no more text than the
    // declared result holds.
    if (result.type == SQL_VARYING && count_of(status, declared_out.get()) > 0) {
        const Item f = field_of(status, declared_out.get(), 0);
        if (kind_of(f.type) == Kind::text) {
            const unsigned n = f.length / bytes_per_character(f.charset);
            result.length = n < 1 ? 1 : n < longest_result ? n : longest_result;
        }
    }
    result = in_encoding(result, encoding, charset(declared_out.get(), 0));
}

std::optional<unsigned> declared_text_length(Status* status,
                                             ::Firebird::IRoutineMetadata* metadata,
                                             zb::Encoding encoding)
{
    ::Firebird::IMessageMetadata* m = metadata->getOutputMetadata(status);
    if (m == nullptr) return std::nullopt;
    std::optional<unsigned> length;
    const unsigned type = m->getType(status, 0) & ~1u;
    const unsigned bytes = m->getLength(status, 0);
    const unsigned charset = m->getCharSet(status, 0);
    if (!(status->getState() & ::Firebird::IStatus::STATE_ERRORS) &&
        (type == SQL_VARYING || type == SQL_TEXT)) {
        const unsigned per_character = bytes_per_character(charset);
        const unsigned n = bytes / per_character;
        length = n < longest_result ? n : longest_result;
        if (encoding == zb::Encoding::bytes) *length *= per_character;
    }
    m->release();
    return length;
}

zb::Encoding declared_encoding(Status* status, ::Firebird::IRoutineMetadata* metadata)
{
    const Held declared_in(metadata->getInputMetadata(status));
    const Held declared_out(metadata->getOutputMetadata(status));
    const auto any_utf8 = [status](::Firebird::IMessageMetadata* m) {
        for (unsigned i = 0; i < count_of(status, m); ++i) {
            const Item f = field_of(status, m, i);
            if (kind_of(f.type) == Kind::text &&
                (f.charset == utf8_charset || f.charset == unicode_fss_charset))
                return true;
        }
        return false;
    };
    const bool utf8 = any_utf8(declared_in.get()) || any_utf8(declared_out.get());
    return utf8 && !failed(status) ? zb::Encoding::utf8 : zb::Encoding::bytes;
}

bool put_text(Status* status, unsigned char* varchar, const char* bytes, std::size_t length,
              unsigned declared, zb::Encoding encoding)
{
    const zb::HeldText held = zb::hold_to_length(bytes, length, declared, encoding);
    if (!held.fits) {
        set_truncation_error(status, declared, held.characters);
        return false;
    }
    // held.kept <= the result field's bytes: `declared` bytes of text as
    // bytes, `declared` characters of at most 4 bytes in UTF-8.
    const auto stored = static_cast<ISC_USHORT>(held.kept);
    std::memcpy(varchar, &stored, sizeof stored);
    std::memcpy(varchar + sizeof stored, bytes, held.kept);
    return true;
}

}  // namespace zbudr
