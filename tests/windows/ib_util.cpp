// A stand-in for the server's ib_util.dll, for the tests under Wine: the
// allocator of FREE_IT results is malloc of the C library the modules and
// the tests share (msvcrt), so that a test frees a result with free().
#include <cstddef>
#include <cstdlib>

extern "C" __declspec(dllexport) void* ib_util_malloc(long size)
{
    return size < 0 ? nullptr : std::malloc(static_cast<std::size_t>(size));
}
