# zbudf_preload_sanitizer(TEST...): in the sanitizer build, runs each TEST
# with the AddressSanitizer runtime preloaded. A sanitized module loads into
# isql only with that runtime first in the process; the engine's own
# allocations are not ours to leak-check. Elsewhere it does nothing.
include_guard(GLOBAL)

if(ZBUDF_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE ZBUDF_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

function(zbudf_preload_sanitizer)
  if(ZBUDF_SANITIZE)
    set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT
      "LD_PRELOAD=${ZBUDF_ASAN_RUNTIME};ASAN_OPTIONS=detect_leaks=0")
  endif()
endfunction()
