// A UDR module that takes any declaration of a few of libzbUdr.so's routine
// names (and of getudf, which libzbUdr.so lacks, and a procedure), for the verification
// query's tests: the real routines may refuse a wrong declaration when the
// engine sets it up, these let the database hold it, as one declared before
// would. Their calls fail.
#define FB_UDR_STATUS_TYPE ::Firebird::CheckStatusWrapper
#include <firebird/UdrCppEngine.h>

namespace {

void refuse_call(::Firebird::CheckStatusWrapper* status)
{
    static const intptr_t vector[] = {
        isc_arg_gds, isc_random, isc_arg_string,
        reinterpret_cast<intptr_t>("a lenient test routine: declared, never called"), isc_arg_end};
    status->setErrors(vector);
}

}  // namespace

#define LENIENT_ROUTINE(name)                                  \
    FB_UDR_BEGIN_FUNCTION(name)                                \
    FB_UDR_EXECUTE_FUNCTION                                    \
    {                                                          \
        static_cast<void>(context);                            \
        static_cast<void>(in);                                 \
        static_cast<void>(out);                                \
        refuse_call(status);                                   \
    }                                                          \
    FB_UDR_END_FUNCTION

LENIENT_ROUTINE(ZB_abs)
LENIENT_ROUTINE(ZB_bitand)
LENIENT_ROUTINE(ZB_day)
LENIENT_ROUTINE(ZB_format)
LENIENT_ROUTINE(ZB_iiff)
LENIENT_ROUTINE(ZB_length)
LENIENT_ROUTINE(ZB_round)
LENIENT_ROUTINE(ZB_s_upper)
LENIENT_ROUTINE(ZB_substr)
LENIENT_ROUTINE(ZB_trim)
LENIENT_ROUTINE(getudf)

// A procedure under a routine's name, as a database may hold one that
// another module of the same name took: libzbUdr.so has no procedures.
FB_UDR_BEGIN_PROCEDURE(ZB_now)
FB_UDR_EXECUTE_PROCEDURE
{
    refuse_call(status);
}
FB_UDR_FETCH_PROCEDURE
{
    static_cast<void>(status);
    return false;
}
FB_UDR_END_PROCEDURE

FB_UDR_IMPLEMENT_ENTRY_POINT
