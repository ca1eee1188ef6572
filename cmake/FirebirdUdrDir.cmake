# ZBUDF_UDR_DIR: where the server's external-routine engine looks for UDR
# modules, the udr folder of the plugins directory (`fb_config --pluginsdir`).
# Where that option is missing, fall back on plugins/udr under the server's
# root (the folder of firebird.msg, `fb_config --msgdir`), and last on the
# usual place under the libdir.
if(NOT DEFINED ZBUDF_UDR_DIR)
  find_program(FB_CONFIG fb_config)
  set(_udr_dir "")
  if(FB_CONFIG)
    foreach(_option --pluginsdir --msgdir)
      execute_process(COMMAND ${FB_CONFIG} ${_option} OUTPUT_VARIABLE _dir
                      ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
      if(_rc EQUAL 0 AND IS_DIRECTORY "${_dir}" AND NOT _dir MATCHES "[ \t\n]")
        if(_option STREQUAL "--pluginsdir")
          set(_udr_dir "${_dir}/udr")
        else()
          set(_udr_dir "${_dir}/plugins/udr")
        endif()
        break()
      endif()
    endforeach()
  endif()
  if(_udr_dir STREQUAL "")
    set(_udr_dir "${CMAKE_INSTALL_FULL_LIBDIR}/firebird/plugins/udr")
  endif()
  set(ZBUDF_UDR_DIR "${_udr_dir}" CACHE PATH "Directory the external-routine module is installed into")
endif()
message(STATUS "zbUdr module directory: ${ZBUDF_UDR_DIR}")
