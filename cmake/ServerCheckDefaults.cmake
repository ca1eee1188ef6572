# Where `zbudf-ddl --check` looks when fb_config does not answer at run time:
# the server's configuration and plugins directories as fb_config tells them
# here, and the directory the UDR module is installed into.
include(${CMAKE_CURRENT_LIST_DIR}/FirebirdUdrDir.cmake)
find_program(FB_CONFIG fb_config)
foreach(_what confdir pluginsdir)
  set(_dir_${_what} "")
  if(FB_CONFIG)
    execute_process(COMMAND ${FB_CONFIG} --${_what} OUTPUT_VARIABLE _dir_${_what}
                    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0 OR NOT _dir_${_what} MATCHES "^/[^ \t]*$")
      set(_dir_${_what} "")
    endif()
  endif()
endforeach()
target_compile_definitions(zbudf-ddl PRIVATE
  ZBUDF_FB_CONF_DIR="${_dir_confdir}"
  ZBUDF_FB_PLUGINS_DIR="${_dir_pluginsdir}"
  ZBUDF_UDR_INSTALL_DIR="${ZBUDF_UDR_DIR}")
