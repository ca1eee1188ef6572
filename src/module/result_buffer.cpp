// The one allocation of the library: a FREE_IT result, taken from the
// server's own allocator so that the server can release it after copying.
#include "zbudf_internal.h"

#include <ib_util.h>

namespace zb {

char* alloc_result()
{
    return static_cast<char*>(ib_util_malloc(static_cast<long>(result_size)));
}

}  // namespace zb
