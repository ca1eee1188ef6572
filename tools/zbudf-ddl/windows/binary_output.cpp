// Standard output in binary mode: the scripts and reports are the same
// bytes as on Linux, lines ended by LF (which isql and every editor read),
// not turned into CR LF by the C library's text mode.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace zbddl {

namespace {

const bool binary_output = [] {
    _setmode(_fileno(stdout), _O_BINARY);
    return true;
}();

}  // namespace

}  // namespace zbddl
