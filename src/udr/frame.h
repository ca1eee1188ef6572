// The frame every external routine of libzbUdr.so shares, over the types
// of routine.h. From the types of a routine's parameters and result it
// lays out the routine's own messages, checks the declaration the engine
// holds against them, reads the arguments, applies the NULL rule, holds a
// text result to its declared length, refuses a double result that is not
// finite, and keeps every fault inside the routine; routine<"ZB_x", F>()
// registers a routine with the engine.
//
// The engine converts the caller's values into the routine's own message,
// whose layout is fixed here, while the declared parameters' layout depends
// on their types, character set and length; the routine reads only its own.
//
// Text travels in one of two ways, chosen at set-up from the declaration
// and the same for all of a routine's text (declared_encoding):
// - as bytes: the routine counts bytes. A VARCHAR(N) of a single-byte set
//   travels in character set NONE, N bytes, which the engine converts the
//   declared set to and from. One of a multi-byte set other than UTF8 and
//   UNICODE_FSS (SJIS_0208, GBK, GB18030, ...) travels in OCTETS, which the
//   engine passes unconverted, as the N characters' worth of bytes the
//   legacy function took for its CSTRING(N), 2N or 4N; its result is held
//   to that many bytes as the legacy function's was, and the engine then
//   applies the set's own rule to it;
// - as UTF-8 where any text of the declaration is in a Unicode character
//   set, UTF8 or UNICODE_FSS (both UTF-8): character set UTF8, a VARCHAR(N)
//   of N characters in 4N bytes, the result of the declared characters, up
//   to 255, in 4 bytes each. The engine checks the N characters, converts
//   any other declared set to and from UTF8, and the routine counts
//   characters (zb::Encoding::utf8).
#ifndef ZBUDR_FRAME_H
#define ZBUDR_FRAME_H

#define FB_UDR_STATUS_TYPE ::Firebird::CheckStatusWrapper
#include <firebird/UdrCppEngine.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "routine.h"
#include "signature.h"
#include "zbudf_internal.h"

namespace zbudr {

using Status = ::Firebird::CheckStatusWrapper;

// The character sets of the routines' text fields, by Firebird's ids.
inline constexpr unsigned bytes_charset = 0;        // NONE
inline constexpr unsigned octets_charset = 1;       // OCTETS
inline constexpr unsigned unicode_fss_charset = 3;  // UNICODE_FSS
inline constexpr unsigned utf8_charset = 4;         // UTF8

// A field of a message: its SQL type, its length in bytes and, for text,
// its character set.
struct FieldType {
    unsigned type;
    unsigned length;
    unsigned charset = bytes_charset;
    // For a UTF-8 text argument declared shorter than its field: the
    // declared characters it is held to (TextArg::assign); 0 for none.
    unsigned held = 0;
};

// Bytes a character of a Firebird character set may take, by the set's id:
// UTF8 and GB18030 4, UNICODE_FSS 3, the double-byte sets 2, the others 1.
constexpr unsigned bytes_per_character(unsigned charset)
{
    switch (charset) {
    case unicode_fss_charset:
        return 3;
    case utf8_charset:
    case 69:  // GB18030
        return 4;
    case 5:   // SJIS_0208
    case 6:   // EUCJ_0208
    case 44:  // KSC_5601
    case 56:  // BIG_5
    case 57:  // GB_2312
    case 67:  // GBK
    case 68:  // CP943C
        return 2;
    default:
        return 1;
    }
}

// The field a routine's own field of N characters of text becomes in an
// encoding, for text declared in character set `declared`: in UTF-8 4N
// bytes in UTF8; as bytes N bytes in NONE for a single-byte set, and for a
// multi-byte one N characters' worth of its bytes in OCTETS, as many as the
// legacy function's CSTRING(N) took, which the engine passes unconverted.
constexpr FieldType in_encoding(FieldType f, zb::Encoding encoding, unsigned declared)
{
    if (f.type != SQL_VARYING) return f;
    if (encoding == zb::Encoding::utf8) return {SQL_VARYING, utf8_bytes * f.length, utf8_charset};
    const unsigned width = bytes_per_character(declared);
    return {SQL_VARYING, width * f.length, width > 1 ? octets_charset : bytes_charset};
}

void set_truncation_error(Status* status, unsigned declared, std::size_t actual);
void set_internal_error(Status* status, const char* routine, const char* what);
// The engine's error for a legacy function whose double result is an
// infinity or NaN, for the function declared as `function`.
void set_non_finite_error(Status* status, const char* function, double value);

// The declared function's name as the engine shows it: PACKAGE.NAME inside a
// package. Empty when the metadata does not tell it.
std::string declared_name(Status* status, ::Firebird::IRoutineMetadata* metadata);

// Whether the declaration the engine holds fits the routine's own fields:
// the same number of arguments, each argument and the result of the same
// kind, number or text. Within a kind the engine converts the caller's
// value into the routine's message, as a CAST does. Otherwise sets an error
// that names routine `entry`, the declaration and the one the routine
// takes, and returns false.
bool declaration_fits(Status* status, ::Firebird::IRoutineMetadata* metadata, const char* entry,
                      std::span<const FieldType> arguments, FieldType result);

// Lays out fields 0, 1, ... of a message builder as `fields`.
void describe(Status* status, ::Firebird::IMetadataBuilder* builder,
              std::span<const FieldType> fields);

// Where each of `fields` and its NULL flag lie in a message laid out by the
// engine, written into offsets and null_offsets. False after setting the
// error when the engine does not tell.
bool message_offsets(Status* status, ::Firebird::IMaster* master, const char* entry,
                     std::span<const FieldType> fields, unsigned* offsets,
                     unsigned* null_offsets);

// The routine's own fields for a declaration, `arguments` and `result`
// (the routine's types, text as bytes) laid out in place for the encoding
// and each text's declared set (in_encoding), a text result of as many
// characters as the declared one (1 to longest_result). Set-up and the
// routine lay their messages out alike.
void lay_out(Status* status, ::Firebird::IRoutineMetadata* metadata, zb::Encoding encoding,
             std::span<FieldType> arguments, FieldType& result);

// The declared result's length as the routine holds its text to it: in
// UTF-8 its characters, its byte length divided by the bytes a character
// of its set may take (UTF8 4, UNICODE_FSS 3, single-byte sets 1); as bytes
// those characters times the bytes of a character of its set, as the
// legacy function's result; characters at most longest_result. nullopt
// when it cannot be read.
std::optional<unsigned> declared_text_length(Status* status,
                                             ::Firebird::IRoutineMetadata* metadata,
                                             zb::Encoding encoding);

// How the routine's text travels for this declaration: utf8 where any text
// argument or a text result is declared in UTF8 or UNICODE_FSS, bytes
// otherwise.
zb::Encoding declared_encoding(Status* status, ::Firebird::IRoutineMetadata* metadata);

// Writes text (NUL-terminated at `length`) into the VARCHAR result at
// `varchar` as the legacy path does in the engine: a text longer than the
// declared length keeps its first `declared` characters when everything
// beyond them is blanks, and fails the call with the string-truncation
// error otherwise. Characters are bytes, or UTF-8 characters of at most 4
// bytes, so that a text held to `declared` (declared_text_length) fits the
// result field of its encoding. Returns false after setting the error.
bool put_text(Status* status, unsigned char* varchar, const char* bytes, std::size_t length,
              unsigned declared, zb::Encoding encoding);

// ---- What a type of a routine's function reads or writes -----------------
// message: the type's field in the routine's own message; declared, for a
// result type: the result as the catalogue declares it, which the refusal
// of a declaration that does not fit names (declaration_fits).

template <class T>
struct Field;

template <>
struct Field<std::int32_t> {
    static constexpr FieldType message{SQL_LONG, sizeof(std::int32_t)};
    static constexpr FieldType declared = message;
    static void read(std::int32_t& value, const unsigned char* field, const FieldType&)
    {
        std::memcpy(&value, field, sizeof value);
    }
    static void write(unsigned char* field, std::int32_t value)
    {
        std::memcpy(field, &value, sizeof value);
    }
};

template <>
struct Field<double> {
    static constexpr FieldType message{SQL_DOUBLE, sizeof(double)};
    static constexpr FieldType declared = message;
    static void read(double& value, const unsigned char* field, const FieldType&)
    {
        std::memcpy(&value, field, sizeof value);
    }
    static void write(unsigned char* field, double value)
    {
        std::memcpy(field, &value, sizeof value);
    }
};

template <unsigned N>
struct Field<TextArg<N>> {
    static constexpr FieldType message{SQL_VARYING, N};
    // A VARCHAR field laid out as `laid_out`: its length in two bytes, then
    // its bytes.
    static void read(TextArg<N>& value, const unsigned char* field, const FieldType& laid_out)
    {
        ISC_USHORT length;
        std::memcpy(&length, field, sizeof length);
        value.assign(reinterpret_cast<const char*>(field + sizeof length), length,
                     laid_out.length,
                     laid_out.charset == utf8_charset ? zb::Encoding::utf8 : zb::Encoding::bytes,
                     laid_out.held);
    }
};

// A text result is written into a VARCHAR of as many characters as the
// declared result, up to longest_result (lay_out).
template <unsigned N>
struct Field<Text<N>> {
    static constexpr FieldType message{SQL_VARYING, longest_result};
    static constexpr FieldType declared{SQL_VARYING, N};
};

template <class T>
struct Field<std::optional<T>> : Field<T> {};

// A parameter's or result's type without its Nullable, and whether it had
// one.
template <class T>
struct Unwrapped {
    using Type = T;
    static constexpr bool nullable = false;
};
template <class T>
struct Unwrapped<std::optional<T>> {
    using Type = T;
    static constexpr bool nullable = true;
};

// Whether a parameter of type T holds bytes a text result may point to,
// which the routine must then take by reference.
template <class T>
inline constexpr bool holds_text = std::is_same_v<T, Scratch>;
template <unsigned N>
inline constexpr bool holds_text<TextArg<N>> = true;
template <class T>
inline constexpr bool holds_text<std::optional<T>> = holds_text<T>;

template <class T>
constexpr FieldType message_field()
{
    if constexpr (std::is_same_v<T, Scratch>) return {0, 0};
    else return Field<T>::message;
}

// The message fields of parameters P, the Scratch left out.
template <std::size_t Arity, class... P>
constexpr std::array<FieldType, Arity> argument_fields()
{
    const std::array<FieldType, sizeof...(P)> all{message_field<P>()...};
    std::array<FieldType, Arity> fields{};
    for (std::size_t i = 0; i < Arity; ++i) fields[i] = all[i];
    return fields;
}

// Whether no parameter but the last is a Scratch.
template <class... P>
constexpr bool scratch_only_last()
{
    const bool scratch[] = {false, std::is_same_v<P, Scratch>...};  // [0] for no parameter
    for (std::size_t i = 1; i < sizeof...(P); ++i)
        if (scratch[i]) return false;
    return true;
}

// ---- A routine's function: its fields, its arguments, its result ---------

template <auto F>
struct Shape;

template <class R, class... P, R (*F)(P...)>
struct Shape<F> {
    using Arguments = std::tuple<std::remove_cvref_t<P>...>;
    using Result = typename Unwrapped<R>::Type;

    static constexpr bool writes_text = (std::is_same_v<std::remove_cvref_t<P>, Scratch> || ...);
    static constexpr std::size_t arity = sizeof...(P) - (writes_text ? 1 : 0);
    static constexpr std::array<FieldType, arity> arguments =
        argument_fields<arity, std::remove_cvref_t<P>...>();
    static constexpr std::array<FieldType, 1> result_field{Field<Result>::message};

    static_assert(scratch_only_last<std::remove_cvref_t<P>...>(), "Scratch& is the last parameter");
    static_assert(((!holds_text<std::remove_cvref_t<P>> || std::is_lvalue_reference_v<P>) && ...),
                  "a text parameter is a reference: a text result may point into it");
};

// ---- The routine the engine calls -----------------------------------------

template <auto F>
class Routine : public ::Firebird::Udr::Function<Routine<F>, Status> {
public:
    using S = Shape<F>;
    using Result = typename S::Result;

    Routine(Status* status, ::Firebird::IExternalContext* context,
            ::Firebird::IRoutineMetadata* metadata, const char* entry)
        : entry_(entry)
    {
        try {
            // The same fields as set-up laid out for this declaration.
            ::Firebird::IMaster* master = context->getMaster();
            encoding_ = declared_encoding(status, metadata);
            fields_ = S::arguments;
            FieldType result = S::result_field[0];
            lay_out(status, metadata, encoding_, fields_, result);
            ready_ = message_offsets(status, master, entry, fields_, offsets_.data(),
                                     null_offsets_.data()) &&
                     message_offsets(status, master, entry, std::span<const FieldType>(&result, 1),
                                     &result_offset_, &result_null_offset_);
            if constexpr (std::is_same_v<Result, double>) {
                function_ = declared_name(status, metadata);
            } else if constexpr (!std::is_same_v<Result, std::int32_t>) {
                if (auto n = declared_text_length(status, metadata, encoding_)) declared_ = *n;
            }
        } catch (...) {
            ready_ = false;
            set_internal_error(status, entry, "cannot read the routine's metadata");
        }
    }

    void execute(Status* status, ::Firebird::IExternalContext*, void* in_message,
                 void* out_message)
    {
        // Set-up that could not lay out the messages set its error then; a
        // call after it is refused and says why.
        if (!ready_) {
            set_internal_error(status, entry_, "called after its messages could not be laid out");
            return;
        }
        // The engine passes no input message for a declaration without
        // arguments, which the declaration check refuses for a routine that
        // takes some; a missing message is never read.
        if (out_message == nullptr || (S::arity > 0 && in_message == nullptr)) {
            set_internal_error(status, entry_, "called without its message");
            return;
        }
        try {
            auto* out = static_cast<unsigned char*>(out_message);
            set_null(out, result_null_offset_, true);
            typename S::Arguments arguments;
            if (!read_all(static_cast<const unsigned char*>(in_message), arguments,
                          std::make_index_sequence<S::arity>())) {
                return;
            }
            const Nullable<Result> result = std::apply(F, arguments);
            if (result) store(status, out, *result);
        } catch (const std::bad_alloc&) {
            set_internal_error(status, entry_, "out of memory");
        } catch (...) {
            set_internal_error(status, entry_, "unexpected fault");
        }
    }

private:
    static void set_null(unsigned char* message, unsigned offset, bool null)
    {
        const ISC_SHORT flag = null ? FB_TRUE : FB_FALSE;
        std::memcpy(message + offset, &flag, sizeof flag);
    }

    static bool is_null(const unsigned char* message, unsigned offset)
    {
        ISC_SHORT flag;
        std::memcpy(&flag, message + offset, sizeof flag);
        return flag != 0;
    }

    // Reads argument I; false when it is NULL and the parameter not Nullable.
    template <std::size_t I>
    bool read(const unsigned char* in, typename S::Arguments& arguments) const
    {
        auto& value = std::get<I>(arguments);
        using T = std::remove_cvref_t<decltype(value)>;
        const bool null = is_null(in, null_offsets_[I]);
        if constexpr (Unwrapped<T>::nullable) {
            if (null) return true;
            Field<T>::read(value.emplace(), in + offsets_[I], fields_[I]);
        } else {
            if (null) return false;
            Field<T>::read(value, in + offsets_[I], fields_[I]);
        }
        return true;
    }

    template <std::size_t... I>
    bool read_all([[maybe_unused]] const unsigned char* in, typename S::Arguments& arguments,
                  std::index_sequence<I...>) const
    {
        return (read<I>(in, arguments) && ...);
    }

    void store(Status* status, unsigned char* out, const Result& value)
    {
        if constexpr (std::is_same_v<Result, std::int32_t>) {
            Field<Result>::write(out + result_offset_, value);
        } else if constexpr (std::is_same_v<Result, double>) {
            if (!std::isfinite(value)) {
                set_non_finite_error(status, function_.empty() ? entry_ : function_.c_str(),
                                     value);
                return;
            }
            Field<Result>::write(out + result_offset_, value);
        } else if (!put_text(status, out + result_offset_, value.bytes, value.length,
                             declared_, encoding_)) {
            return;
        }
        set_null(out, result_null_offset_, false);
    }

    const char* entry_;
    bool ready_ = false;
    zb::Encoding encoding_ = zb::Encoding::bytes;
    std::array<FieldType, S::arity> fields_{};
    std::array<unsigned, S::arity> offsets_{};
    std::array<unsigned, S::arity> null_offsets_{};
    unsigned result_offset_ = 0;
    unsigned result_null_offset_ = 0;
    unsigned declared_ = longest_result;
    std::string function_;  // the declared name, for the error of a non-finite result
};

// The engine's handle on a routine: before it builds one it sets up the
// messages, after checking the declaration against the routine's own.
// Item is the object the engine calls (Routine, or the benchmark's
// do-nothing routine of the same messages).
template <auto F, template <auto> class Item = Routine>
class Factory : public ::Firebird::IUdrFunctionFactoryImpl<Factory<F, Item>, Status> {
public:
    using S = Shape<F>;

    explicit Factory(const char* entry) : entry_(entry)
    {
        ::Firebird::Udr::FactoryRegistration::schedule<::Firebird::IUdrFunctionFactory>(
            entry, this, &::Firebird::Udr::regFunctions);
    }

    // The factories are static objects.
    void dispose() {}

    void setup(Status* status, ::Firebird::IExternalContext*,
               ::Firebird::IRoutineMetadata* metadata, ::Firebird::IMetadataBuilder* in,
               ::Firebird::IMetadataBuilder* out)
    {
        try {
            if (declaration_fits(status, metadata, entry_, S::arguments,
                                 Field<typename S::Result>::declared)) {
                const zb::Encoding encoding = declared_encoding(status, metadata);
                auto arguments = S::arguments;
                FieldType result = S::result_field[0];
                lay_out(status, metadata, encoding, arguments, result);
                describe(status, in, arguments);
                describe(status, out, std::span<const FieldType>(&result, 1));
            }
        } catch (...) {
            set_internal_error(status, entry_, "cannot set up the routine's messages");
        }
    }

    ::Firebird::IExternalFunction* newItem(Status* status, ::Firebird::IExternalContext* context,
                                           ::Firebird::IRoutineMetadata* metadata)
    {
        try {
            return new Item<F>(status, context, metadata, entry_);
        } catch (...) {
            set_internal_error(status, entry_, "out of memory");
            return nullptr;
        }
    }

private:
    const char* entry_;
};

// A routine registered with the engine.
struct Registration {
    ::Firebird::IUdrFunctionFactory* factory;
};

// Registers function F as the routine of catalogue entry point Name, once
// for each: routine<"ZB_trim", trim>(). F's types must be those of the
// entry's signature (signature.h), or it does not build.
template <EntryName Name, auto F>
Registration routine()
{
    signature::check<Name>(F);
    static Factory<F> factory(Name.text);
    return {&factory};
}

// One routine of the module: entry point Name, function F.
template <EntryName Name, auto F>
struct Entry {
    static constexpr std::string_view name = Name.view();
    static Registration registration() { return routine<Name, F>(); }
};

// Registers the routines E (Entry<...>), which must be one for each of the
// catalogue's entry points.
template <class... E>
std::array<Registration, sizeof...(E)> register_routines()
{
    signature::check_each_entry_point_once<E...>();
    return {E::registration()...};
}

}  // namespace zbudr

#endif  // ZBUDR_FRAME_H
