// The parts of the routines' frame that do not depend on the routine: the
// error statuses, the declared length of a text result, and writing a text
// result against that length.
#include "routine.h"

#include <cstdint>
#include <cstdio>

namespace zbudr {

namespace {

// Bytes a character of a Firebird character set may take, by the set's id.
unsigned bytes_per_character(unsigned charset)
{
    switch (charset) {
    case 3:  // UNICODE_FSS
        return 3;
    case 4:   // UTF8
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

std::optional<unsigned> declared_text_length(Status* status,
                                             ::Firebird::IRoutineMetadata* metadata)
{
    ::Firebird::IMessageMetadata* m = metadata->getOutputMetadata(status);
    if (m == nullptr) return std::nullopt;
    std::optional<unsigned> length;
    const unsigned type = m->getType(status, 0) & ~1u;
    const unsigned bytes = m->getLength(status, 0);
    const unsigned charset = m->getCharSet(status, 0);
    if (!(status->getState() & ::Firebird::IStatus::STATE_ERRORS) &&
        (type == SQL_VARYING || type == SQL_TEXT)) {
        const unsigned n = bytes / bytes_per_character(charset);
        length = n < longest_result ? n : longest_result;
    }
    m->release();
    return length;
}

bool put_text(Status* status, ::Firebird::FbVarChar<longest_result>& out, Text text,
              unsigned declared)
{
    std::size_t n = text.length < longest_result ? text.length : longest_result;
    if (n > declared) {
        for (std::size_t i = declared; i < n; ++i) {
            if (text.bytes[i] != ' ') {
                set_truncation_error(status, declared, n);
                return false;
            }
        }
        n = declared;
    }
    std::memcpy(out.str, text.bytes, n);
    out.length = static_cast<ISC_USHORT>(n);
    return true;
}

}  // namespace zbudr
