# Cross-builds the Windows modules for 32-bit Firebird servers with Debian's
# mingw-w64 (the -posix compilers, whose C++ library has std::thread):
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86.cmake
# Doubles are computed in SSE2 registers: x87 arithmetic rounds to whatever
# precision the server's FPU control word holds, and date-time texts and
# rounded values would then differ from the 64-bit modules'. The stack is
# realigned on entry, since a server built with another compiler calls with
# the 4-byte alignment of the 32-bit Windows ABI.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZBUDF_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
