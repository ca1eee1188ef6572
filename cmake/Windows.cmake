# The Windows modules, cross-built with mingw-w64 (cmake/toolchain-mingw-x64.cmake,
# cmake/toolchain-mingw-x86.cmake): zbUdf.dll for the server's UDF folder and
# zbUdr.dll for its plugins\udr folder, from the same sources and with the
# same export lists as the Linux modules. The declaration scripts come from a
# host build of this source (the catalogue's texts are the same): the one
# named by ZBUDF_HOST_BUILD_DIR, or one built under this build directory.
#
# Both modules link the C and C++ runtimes statically: a server's folder holds
# no libstdc++-6.dll. They then import only KERNEL32, msvcrt and (for FREE_IT
# results) ib_util.dll, which every Windows Firebird server has in its root.
include_guard(GLOBAL)

if(ZBUDF_SANITIZE OR ZBUDF_THREAD_SANITIZE OR ZBUDF_FUZZ)
  message(FATAL_ERROR "the sanitizer and fuzzing builds are Linux builds; configure them without a mingw toolchain")
endif()

# ---- Headers of the host --------------------------------------------------
# Firebird's interface headers need ibase.h and the preprocessor part of
# boost; the cross compiler gets a folder holding these and nothing else of
# the host's /usr/include, whose C library headers are not Windows'.
set(ZBUDF_HOST_INCLUDE_DIR /usr/include CACHE PATH "Host folder with firebird/, ibase.h, iberror.h, ib_util.h and boost/")
set(ZBUDF_WIN_INCLUDE_DIR ${PROJECT_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${ZBUDF_WIN_INCLUDE_DIR})
foreach(_item firebird ibase.h iberror.h ib_util.h boost)
  if(NOT EXISTS ${ZBUDF_HOST_INCLUDE_DIR}/${_item})
    message(FATAL_ERROR "${ZBUDF_HOST_INCLUDE_DIR}/${_item} not found (firebird-dev, libboost-dev)")
  endif()
  file(CREATE_LINK ${ZBUDF_HOST_INCLUDE_DIR}/${_item} ${ZBUDF_WIN_INCLUDE_DIR}/${_item} SYMBOLIC)
endforeach()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(ZBUDF_WIN_BITS 64)
else()
  set(ZBUDF_WIN_BITS 32)
endif()

# ---- ib_util --------------------------------------------------------------
# The import library of the server's ib_util.dll, made from its one export.
if(NOT CMAKE_DLLTOOL)
  message(FATAL_ERROR "no dlltool beside the compiler (binutils-mingw-w64)")
endif()
set(ZBUDF_IB_UTIL_DEF ${PROJECT_BINARY_DIR}/ib_util.def)
set(ZBUDF_IB_UTIL_IMPORT ${PROJECT_BINARY_DIR}/libib_util.a)
file(WRITE ${ZBUDF_IB_UTIL_DEF} "LIBRARY ib_util.dll\nEXPORTS\n    ib_util_malloc\n")
execute_process(COMMAND ${CMAKE_DLLTOOL} -d ${ZBUDF_IB_UTIL_DEF} -l ${ZBUDF_IB_UTIL_IMPORT} -D ib_util.dll
                RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${CMAKE_DLLTOOL} could not make the ib_util import library")
endif()

# ---- The modules ----------------------------------------------------------
set(ZBUDF_WIN_LINK_OPTIONS -static -static-libgcc -static-libstdc++ -Wl,--no-undefined)

# The routines both modules compute with, and the legacy module's own part
# (CMakeLists.txt's source lists).
add_library(zbudf_routines OBJECT ${ZBUDF_ROUTINE_SOURCES})
add_library(zbudf_legacy OBJECT ${ZBUDF_LEGACY_SOURCES})
foreach(_objects zbudf_routines zbudf_legacy)
  target_include_directories(${_objects} PUBLIC ${PROJECT_SOURCE_DIR}/include)
  target_include_directories(${_objects} SYSTEM PUBLIC ${ZBUDF_WIN_INCLUDE_DIR})
endforeach()

# The linker keeps the version script's names as the DLL's exports (on
# 32-bit Windows undecorated: cdecl, as the server calls a UDF).
set(ZBUDF_EXPORT_MAP ${PROJECT_SOURCE_DIR}/src/module/exports.map)
add_library(zbUdf MODULE $<TARGET_OBJECTS:zbudf_routines> $<TARGET_OBJECTS:zbudf_legacy>)
set_target_properties(zbUdf PROPERTIES PREFIX "" OUTPUT_NAME zbUdf SUFFIX ".dll"
  LINK_DEPENDS ${ZBUDF_EXPORT_MAP} LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
target_link_libraries(zbUdf PRIVATE ${ZBUDF_IB_UTIL_IMPORT})
target_link_options(zbUdf PRIVATE ${ZBUDF_WIN_LINK_OPTIONS} -Wl,--version-script=${ZBUDF_EXPORT_MAP})

# The engine looks for the module of EXTERNAL NAME 'zbUdr!...' as zbUdr.dll
# in plugins\udr: no lib prefix on Windows.
set(ZBUDR_EXPORT_MAP ${PROJECT_SOURCE_DIR}/src/udr/exports.map)
add_library(zbUdr MODULE ${ZBUDR_SOURCES} $<TARGET_OBJECTS:zbudf_routines>)
set_target_properties(zbUdr PROPERTIES PREFIX "" OUTPUT_NAME zbUdr SUFFIX ".dll"
  LINK_DEPENDS ${ZBUDR_EXPORT_MAP} LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
target_include_directories(zbUdr PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_include_directories(zbUdr SYSTEM PRIVATE ${ZBUDF_WIN_INCLUDE_DIR})
target_link_options(zbUdr PRIVATE ${ZBUDF_WIN_LINK_OPTIONS} -Wl,--version-script=${ZBUDR_EXPORT_MAP})

# ---- The declaration tool ---------------------------------------------------
# zbudf-ddl.exe: the Linux tool's sources but for each platform's own part,
# the Linux one (tools/zbudf-ddl/linux/, the Linux server check in check/)
# left out for the Windows one (tools/zbudf-ddl/windows/).
file(GLOB_RECURSE ZBUDF_DDL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/zbudf-ddl/*.cpp)
list(FILTER ZBUDF_DDL_SOURCES EXCLUDE REGEX "/tools/zbudf-ddl/(linux|check)/")
add_executable(zbudf-ddl ${ZBUDF_DDL_SOURCES})
set_target_properties(zbudf-ddl PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
target_include_directories(zbudf-ddl PRIVATE ${PROJECT_SOURCE_DIR}/tools/zbudf-ddl ${PROJECT_SOURCE_DIR}/include)
target_compile_definitions(zbudf-ddl PRIVATE ZBUDF_VERSION="${PROJECT_VERSION}")
target_link_libraries(zbudf-ddl PRIVATE version)
target_link_options(zbudf-ddl PRIVATE ${ZBUDF_WIN_LINK_OPTIONS})

# ---- Declaration scripts from a host build --------------------------------
set(ZBUDF_HOST_BUILD_DIR "" CACHE PATH
    "A Linux build of this source to take the declaration scripts (and the test harness's host side) from; empty: one is built under this build directory")
set(ZBUDF_SCRIPT_NAMES zbUdf.sql zbUdf-drop.sql zbUdf-win1251.sql zbUdr.sql zbUdr-drop.sql zbUdr-win1251.sql
    zbUdr-utf8.sql zbUdr-switch.sql zbUdf-switch.sql)
if(ZBUDF_HOST_BUILD_DIR)
  set(ZBUDF_HOST_DIR ${ZBUDF_HOST_BUILD_DIR})
  foreach(_script ${ZBUDF_SCRIPT_NAMES})
    if(NOT EXISTS ${ZBUDF_HOST_DIR}/${_script})
      message(FATAL_ERROR "${ZBUDF_HOST_DIR}/${_script} not found: build the host build first")
    endif()
  endforeach()
  set(ZBUDF_HOST_DEPENDS "")
else()
  include(ExternalProject)
  set(ZBUDF_HOST_DIR ${PROJECT_BINARY_DIR}/host)
  set(_host_targets --target zbudf_ddl_scripts --target zbudr_ddl_scripts)
  set(_host_tests -DZBUDF_TESTS=OFF)
  if(ZBUDF_TESTS)
    # The host side of the Windows tests: the harness's Linux build and the
    # Linux modules it compares with.
    set(_host_tests -DZBUDF_TESTS=ON -DZBUDF_ENGINE_TESTS=OFF -DZBUDF_FB4_TESTS=OFF)
    list(APPEND _host_targets --target zbudf_windows_host)
  endif()
  ExternalProject_Add(zbudf_host
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${ZBUDF_HOST_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZBUDF_BENCH=OFF ${_host_tests}
               -DZBUDF_WERROR=${ZBUDF_WERROR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${ZBUDF_HOST_DIR} ${_host_targets}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  set(ZBUDF_HOST_DEPENDS zbudf_host)
endif()
set(ZBUDF_WIN_SCRIPTS "")
foreach(_script ${ZBUDF_SCRIPT_NAMES})
  list(APPEND ZBUDF_WIN_SCRIPTS ${PROJECT_BINARY_DIR}/${_script})
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${_script}
    COMMAND ${CMAKE_COMMAND} -E copy ${ZBUDF_HOST_DIR}/${_script} ${PROJECT_BINARY_DIR}/${_script}
    DEPENDS ${ZBUDF_HOST_DEPENDS} ${ZBUDF_HOST_DIR}/${_script})
endforeach()
# zbUdf-verify.sql: the verification script zbudf-ddl.exe --verify
# UDF\zbUdf.dll writes in the server's root, for an administrator without
# the tool; written with the host's compiler (cmake/Windows-verify-script.sh).
find_program(ZBUDF_HOST_CXX NAMES c++ g++ REQUIRED)
file(GLOB_RECURSE _tool_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/zbudf-ddl/*.cpp
     ${PROJECT_SOURCE_DIR}/tools/zbudf-ddl/*.h ${PROJECT_SOURCE_DIR}/include/zbudf_catalogue.h)
set(ZBUDF_WIN_VERIFY_SCRIPT ${PROJECT_BINARY_DIR}/zbUdf-verify.sql)
add_custom_command(OUTPUT ${ZBUDF_WIN_VERIFY_SCRIPT}
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/Windows-verify-script.sh ${ZBUDF_WIN_VERIFY_SCRIPT} ${ZBUDF_HOST_DIR}/zbUdf.so
          ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/host-verify ${PROJECT_VERSION}
          ${CMAKE_CXX_COMPILER_LAUNCHER} ${ZBUDF_HOST_CXX}
  DEPENDS ${ZBUDF_HOST_DEPENDS} ${ZBUDF_HOST_DIR}/zbUdf.so ${_tool_files}
          ${PROJECT_SOURCE_DIR}/cmake/Windows-verify-script.sh
  COMMENT "Writing zbUdf-verify.sql as zbudf-ddl.exe --verify writes it")
list(APPEND ZBUDF_WIN_SCRIPTS ${ZBUDF_WIN_VERIFY_SCRIPT})
add_custom_target(zbudf_windows_scripts ALL DEPENDS ${ZBUDF_WIN_SCRIPTS})

# ---- Installation: the folders of a Windows server's root -----------------
# cmake --install DIR --prefix "C:/Program Files/Firebird/Firebird_3_0" (or the
# package below, unpacked there) puts each module where the server looks.
set(ZBUDF_WIN_INSTALL_TEXT ${PROJECT_BINARY_DIR}/INSTALL.txt)
configure_file(${PROJECT_SOURCE_DIR}/cmake/Windows-INSTALL.txt.in ${ZBUDF_WIN_INSTALL_TEXT} NEWLINE_STYLE CRLF @ONLY)
install(TARGETS zbUdf LIBRARY DESTINATION UDF)
install(TARGETS zbUdr LIBRARY DESTINATION plugins/udr)
# The tool beside firebird.exe, where its --check takes its folder for the
# server's root and its modules find the server's ib_util.dll.
install(TARGETS zbudf-ddl RUNTIME DESTINATION .)
install(FILES ${ZBUDF_WIN_SCRIPTS} ${ZBUDF_WIN_INSTALL_TEXT} DESTINATION zbUdf)

# cmake --build DIR --target package: zbUdf-<version>-win64.zip or -win32.zip,
# laid out as the server's root, the modules stripped.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zbUdf)
set(ZBUDF_WIN_PACKAGE zbUdf-${PROJECT_VERSION}-win${ZBUDF_WIN_BITS})
set(CPACK_PACKAGE_FILE_NAME ${ZBUDF_WIN_PACKAGE})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(ZBUDF_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
