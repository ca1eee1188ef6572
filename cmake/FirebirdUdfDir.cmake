# ZBUDF_UDF_DIR: where the server looks for UDF modules.
# Firebird 3 answers `fb_config --udfdir`; Firebird 4 dropped that option,
# so fall back on the UDF directory under the server's root (--confdir on
# Debian's packages), and last on the usual place under the libdir.
if(NOT DEFINED ZBUDF_UDF_DIR)
  find_program(FB_CONFIG fb_config)
  set(_udf_dir "")
  if(FB_CONFIG)
    execute_process(COMMAND ${FB_CONFIG} --udfdir OUTPUT_VARIABLE _udf_dir
                    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0 OR _udf_dir MATCHES "^-|[Uu]sage|[ \t]")
      set(_udf_dir "")
    endif()
    if(_udf_dir STREQUAL "")
      execute_process(COMMAND ${FB_CONFIG} --confdir OUTPUT_VARIABLE _root
                      ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
      if(_rc EQUAL 0 AND IS_DIRECTORY "${_root}")
        set(_udf_dir "${_root}/UDF")
      endif()
    endif()
  endif()
  if(_udf_dir STREQUAL "")
    set(_udf_dir "${CMAKE_INSTALL_FULL_LIBDIR}/firebird/UDF")
  endif()
  set(ZBUDF_UDF_DIR "${_udf_dir}" CACHE PATH "Directory the module is installed into")
endif()
message(STATUS "zbUdf module directory: ${ZBUDF_UDF_DIR}")
