# Cross-builds the Windows modules for 64-bit Firebird servers with Debian's
# mingw-w64 (the -posix compilers, whose C++ library has std::thread):
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZBUDF_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
