// What an external routine of libzbUdr.so is written in. A routine is a
// plain function over plain values (routines.cpp); the frame (frame.h)
// reads its parameters from the engine's message and writes its result
// back, both from the types alone.
//
// Each parameter is one field of the input message, in order:
//   std::int32_t             INTEGER
//   double                   DOUBLE PRECISION
//   TextArg<N>&              VARCHAR(N), read into a NUL-terminated copy of
//                            the routine's own, which it may change
//   Nullable<T>              any of them that the routine takes NULL for
//                            (Nullable<TextArg<N>>& for a text)
// and last, for a routine that writes a text result, Scratch&, which is no
// field. A NULL argument for a parameter that is not Nullable makes the
// result NULL without a call. The result: std::int32_t, double, Text<N>
// (a VARCHAR(N) result), or Nullable of one of them, empty for NULL. A
// double result that is not finite fails the call; a text result longer
// than the declared one fails it unless only blanks are cut.
//
// A routine's text arrives and leaves in one encoding, the same for all of
// its text: bytes, or UTF-8 where the declaration has text in UTF8 or
// UNICODE_FSS. TextArg::encoding() tells which; the routine hands it to the
// library's text routines, which then count characters rather than bytes.
#ifndef ZBUDR_ROUTINE_H
#define ZBUDR_ROUTINE_H

#include <cstddef>
#include <cstring>
#include <optional>

#include "zbudf_internal.h"

namespace zbudr {

template <class T>
using Nullable = std::optional<T>;

// Longest text result any routine writes: the library's text writers fill
// zb::result_size bytes, the last one the NUL.
inline constexpr unsigned longest_result = zb::result_size - 1;

// The most bytes a UTF-8 character takes.
inline constexpr unsigned utf8_bytes = 4;

// A VARCHAR(N) argument as the library's routines read it: a NUL-terminated
// copy in a buffer of its own, room for N characters of UTF-8 and the NUL,
// with the encoding its field travelled in. A VARCHAR may hold NUL bytes;
// the routines see the text up to the first of them, as they would see a
// CSTRING.
template <unsigned N>
class TextArg {
public:
    // Leaves the buffer unset, also where the frame value-initializes the
    // arguments: assign writes the text and its NUL before any read.
    TextArg() {}
    // Takes at most `room` bytes, the size of the field they come from.
    // Firebird 6 passes a CHAR(n) argument of a UTF8 declaration with its
    // blanks up to 4n bytes, more than its n characters; `held` (the n of a
    // declaration shorter than the field, else 0) keeps the n characters
    // that Firebird 3 to 5 pass. Only a text that ends in a blank and has
    // more bytes than n can be such a one.
    void assign(const char* bytes, std::size_t length, std::size_t room, zb::Encoding encoding,
                std::size_t held = 0)
    {
        std::size_t n = length < room ? length : room;
        if (n > sizeof bytes_ - 1) n = sizeof bytes_ - 1;
        std::memcpy(bytes_, bytes, n);
        bytes_[n] = '\0';
        encoding_ = encoding;
        if (held != 0 && n > held && bytes_[n - 1] == ' ') {
            const zb::HeldText kept = zb::hold_to_length(bytes_, n, held, encoding);
            if (kept.fits) bytes_[kept.kept] = '\0';
        }
    }
    char* get() { return bytes_; }
    zb::Encoding encoding() const { return encoding_; }

private:
    char bytes_[utf8_bytes * N + 1];
    zb::Encoding encoding_ = zb::Encoding::bytes;
};

// Where a routine writes a text result: the zb::result_size bytes the
// library's text writers fill.
struct Scratch {
    char bytes[zb::result_size];
};

// A text result before it meets the declared length: a NUL-terminated text
// in the routine's Scratch or inside one of its TextArgs, in the encoding of
// the routine's text. N is the length the catalogue declares, which the
// declaration may change; the text is at most longest_result bytes or the
// bytes of the longest argument, up to 4 * 250 in UTF-8 or in GB18030.
template <unsigned N>
struct Text {
    static_assert(N <= longest_result);
    Text(const char* s) : bytes(s), length(std::strlen(s)) {}
    Text(const char* s, std::size_t n) : bytes(s), length(n) {}
    const char* bytes;
    std::size_t length;
};

}  // namespace zbudr

#endif  // ZBUDR_ROUTINE_H
