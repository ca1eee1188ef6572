// The frame every external routine of libzbUdr.so shares: how a routine's
// declaration is checked against its own messages, how those messages are
// read and written, how SQL NULL is treated, how a text result meets its
// declared length, the refusal of a non-finite double result, and the guard
// that keeps every fault inside the routine. Each routine itself
// (routines.cpp) only names its messages and calls one of the library's
// internal routines.
#ifndef ZBUDR_ROUTINE_H
#define ZBUDR_ROUTINE_H

#define FB_UDR_STATUS_TYPE ::Firebird::CheckStatusWrapper
#include <firebird/UdrCppEngine.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <type_traits>

#include "zbudf_internal.h"

namespace zbudr {

using Status = ::Firebird::CheckStatusWrapper;

// Longest text result any routine writes: the library's text writers fill
// zb::result_size bytes, the last one the NUL.
inline constexpr unsigned longest_result = zb::result_size - 1;

// Text travels in the messages as bytes (character set NONE, id 0): the
// routines are byte functions, and the engine converts between this and the
// declared character set, so a VARCHAR(n) argument holds n bytes whatever
// character set the declaration names.
inline constexpr unsigned bytes_charset = 0;

// A routine without arguments: an empty input message.
struct NoInput {
    using Type = unsigned char;
    static void setup(Status*, ::Firebird::IMetadataBuilder*) {}
};

// A VARCHAR(N) argument as the library's routines read it: a NUL-terminated
// copy in a buffer of its own, N + 1 bytes, which the in-place routines may
// change. A VARCHAR may hold NUL bytes; the routines see the text up to the
// first of them, as they would see a CSTRING.
template <unsigned N>
char* copy_text(const ::Firebird::FbVarChar<N>& v, char* out)
{
    const std::size_t n = v.length < N ? v.length : N;
    std::memcpy(out, v.str, n);
    out[n] = '\0';
    return out;
}

template <unsigned N>
class TextArg {
public:
    explicit TextArg(const ::Firebird::FbVarChar<N>& v) { copy_text(v, bytes_); }
    char* get() { return bytes_; }

private:
    char bytes_[N + 1];
};

// The copy of an argument that a text result is taken from goes into the
// routine's scratch buffer of zb::result_size bytes, where the result lives.
template <unsigned N>
char* copy_to_scratch(const ::Firebird::FbVarChar<N>& v, char* scratch)
{
    static_assert(N < zb::result_size);
    return copy_text(v, scratch);
}

// A text result before it meets the routine's declared length: either the
// library's own result buffer or an address inside a TextArg.
struct Text {
    const char* bytes;
    std::size_t length;
};
inline Text text_at(const char* s) { return Text{s, std::strlen(s)}; }

// How a routine treats SQL NULL arguments.
enum class Nulls {
    any_gives_null,  // a NULL argument makes the result NULL, the routine is not called
    routine_decides  // the routine reads the null flags itself
};

void set_truncation_error(Status* status, unsigned declared, std::size_t actual);
void set_internal_error(Status* status, const char* routine, const char* what);
// The engine's error for a legacy function whose double result is an
// infinity or NaN, for the function declared as `function`.
void set_non_finite_error(Status* status, const char* function, double value);

// The declared function's name as the engine shows it: PACKAGE.NAME inside a
// package. Empty when the metadata does not tell it.
std::string declared_name(Status* status, ::Firebird::IRoutineMetadata* metadata);

// Whether the declaration the engine holds fits the routine's own messages
// (own_in is nullptr for a routine without arguments): the same number of
// arguments, each argument and the result of the same kind, number or text.
// Within a kind the engine converts the caller's value into the routine's
// message, as a CAST does. Otherwise sets an error that names the routine
// and the declaration it takes, text results shown with result_length, and
// returns false.
bool declaration_fits(Status* status, ::Firebird::IRoutineMetadata* metadata, const char* entry,
                      ::Firebird::IMessageMetadata* own_in, ::Firebird::IMessageMetadata* own_out,
                      unsigned result_length);

// The declared result's length in characters, as far as the metadata tells
// it: its byte length divided by the bytes a character of its character set
// may take (UTF8 4, UNICODE_FSS 3, single-byte sets 1). nullopt when it
// cannot be read.
std::optional<unsigned> declared_text_length(Status* status,
                                             ::Firebird::IRoutineMetadata* metadata);

// Writes text into the VARCHAR result as the legacy path does in the engine:
// a text longer than the declared length keeps its first `declared` bytes
// when everything beyond them is blanks, and fails the call with the
// string-truncation error otherwise. Returns false after setting the error.
bool put_text(Status* status, ::Firebird::FbVarChar<longest_result>& out, Text text,
              unsigned declared);

// One external routine. R names it (R::name, the legacy entry point's name),
// its messages (R::InMessage, R::OutMessage, whose single field is `result`),
// its NULL rule (R::nulls) and its work: R::run(in) gives the value, or for
// a text result R::run(in, scratch) gives a Text inside scratch
// (zb::result_size bytes); with Nulls::routine_decides a std::optional of
// either, empty for NULL.
template <class R>
class Routine : public ::Firebird::Udr::Function<Routine<R>, Status> {
public:
    using InMessage = typename R::InMessage;
    using OutMessage = typename R::OutMessage;
    using In = typename InMessage::Type;
    using Out = typename OutMessage::Type;
    static constexpr bool text_result =
        std::is_same_v<decltype(Out::result), ::Firebird::FbVarChar<longest_result>>;

    static constexpr bool has_input = !std::is_same_v<InMessage, NoInput>;

    Routine(Status* status, ::Firebird::IExternalContext*, ::Firebird::IRoutineMetadata* metadata)
    {
        try {
            if constexpr (text_result) {
                if (auto n = declared_text_length(status, metadata)) declared_ = *n;
            } else if constexpr (std::is_same_v<decltype(Out::result), double>) {
                function_ = declared_name(status, metadata);
            }
        } catch (...) {
            set_internal_error(status, R::name, "cannot read the routine's metadata");
        }
    }

    void execute(Status* status, ::Firebird::IExternalContext*, void* in_message, void* out_message)
    {
        // The engine passes no input message for a declaration without
        // arguments, which the declaration check refuses for a routine that
        // takes some; a missing message is never read.
        if (out_message == nullptr || (has_input && in_message == nullptr)) {
            set_internal_error(status, R::name, "called without its message");
            return;
        }
        try {
            Out& out = *static_cast<Out*>(out_message);
            out.resultNull = FB_TRUE;
            In* in = static_cast<In*>(in_message);
            if constexpr (R::nulls == Nulls::any_gives_null) {
                if (R::any_null(in)) return;
            }
            if constexpr (text_result) {
                // The text the routine answers with lives here until it is
                // written into the result.
                char scratch[zb::result_size];
                if constexpr (R::nulls == Nulls::any_gives_null) {
                    store(status, out, R::run(in, scratch));
                } else if (auto value = R::run(in, scratch)) {
                    store(status, out, *value);
                }
            } else if constexpr (R::nulls == Nulls::any_gives_null) {
                store(status, out, R::run(in));
            } else if (auto value = R::run(in)) {
                store(status, out, *value);
            }
        } catch (const std::bad_alloc&) {
            set_internal_error(status, R::name, "out of memory");
        } catch (...) {
            set_internal_error(status, R::name, "unexpected fault");
        }
    }

private:
    template <class V>
    void store(Status* status, Out& out, const V& value)
    {
        if constexpr (text_result) {
            if (!put_text(status, out.result, value, declared_)) return;
        } else if constexpr (std::is_same_v<V, double>) {
            if (!std::isfinite(value)) {
                const char* function = function_.empty() ? R::name : function_.c_str();
                set_non_finite_error(status, function, value);
                return;
            }
            out.result = value;
        } else {
            out.result = value;
        }
        out.resultNull = FB_FALSE;
    }

    unsigned declared_ = longest_result;
    std::string function_;  // the declared name, for the error of a non-finite result
};

// The routine's own messages as metadata, built the way the engine builds
// them from a message: nullptr for NoInput.
template <class Message>
::Firebird::IMessageMetadata* own_metadata(Status* status, ::Firebird::IMaster* master)
{
    if constexpr (std::is_same_v<Message, NoInput>) {
        return nullptr;
    } else {
        Message message(status, master);
        ::Firebird::IMessageMetadata* m = message.getMetadata();
        m->addRef();
        return m;
    }
}

// The engine's handle on routine R: before it builds a routine it sets up the
// messages, after checking the declaration against the routine's own.
template <class R>
class Factory : public ::Firebird::IUdrFunctionFactoryImpl<Factory<R>, Status> {
public:
    explicit Factory(const char* name)
    {
        ::Firebird::Udr::FactoryRegistration::schedule<::Firebird::IUdrFunctionFactory>(
            name, this, &::Firebird::Udr::regFunctions);
    }

    // The factories are static objects.
    void dispose() {}

    void setup(Status* status, ::Firebird::IExternalContext* context,
               ::Firebird::IRoutineMetadata* metadata, ::Firebird::IMetadataBuilder* in,
               ::Firebird::IMetadataBuilder* out)
    {
        ::Firebird::IMessageMetadata* own_in = nullptr;
        ::Firebird::IMessageMetadata* own_out = nullptr;
        try {
            ::Firebird::IMaster* master = context->getMaster();
            own_in = own_metadata<typename R::InMessage>(status, master);
            own_out = own_metadata<typename R::OutMessage>(status, master);
            unsigned result_length = 0;
            if constexpr (Routine<R>::text_result) result_length = R::result_length;
            if (declaration_fits(status, metadata, R::name, own_in, own_out, result_length)) {
                R::InMessage::setup(status, in);
                R::OutMessage::setup(status, out);
            }
        } catch (...) {
            set_internal_error(status, R::name, "cannot set up the routine's messages");
        }
        if (own_in != nullptr) own_in->release();
        if (own_out != nullptr) own_out->release();
    }

    ::Firebird::IExternalFunction* newItem(Status* status, ::Firebird::IExternalContext* context,
                                           ::Firebird::IRoutineMetadata* metadata)
    {
        try {
            return new Routine<R>(status, context, metadata);
        } catch (...) {
            set_internal_error(status, R::name, "out of memory");
            return nullptr;
        }
    }
};

}  // namespace zbudr

// Registers routine R under its name with the engine.
#define ZBUDR_REGISTER(R) static ::zbudr::Factory<R> R##_factory(R::name)

#endif  // ZBUDR_ROUTINE_H
