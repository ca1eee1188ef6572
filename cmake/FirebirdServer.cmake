# The Firebird server the build installs for: its folders that the modules go
# into, and what `zbudf-ddl --check` assumes of it where fb_config does not
# answer at run time:
#   ZBUDF_UDF_DIR         where the server looks for UDF modules
#   ZBUDF_UDR_DIR         the udr folder of its plugins directory, where the
#                         external-routine engine looks for libM.so
#   ZBUDF_FB_CONF_DIR     the folder of its firebird.conf and plugins.conf
#   ZBUDF_FB_PLUGINS_DIR  its plugins directory
#   ZBUDF_FB_VERSION      its version, major.minor ("" where unknown)
#   ZBUDF_FB_UDF_ACCESS   the UdfAccess it applies where firebird.conf has
#                         no such line: Restrict UDF up to Firebird 3, None
#                         from Firebird 4 on
#   ZBUDF_FB_SERVICE      the name of its service on Debian (firebird3.0)
# For a Debian release (cmake/DebianRelease.cmake) the folders lie under the
# root of that release's Firebird package, /usr/lib/<multiarch>/firebird/<version>.
# Elsewhere they are what fb_config of the Firebird found here names ("" for
# the conf and plugins folders where it does not answer). ZBUDF_UDF_DIR and
# ZBUDF_UDR_DIR may be set when configuring.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/DebianRelease.cmake)

# zbudf_fb_config_dir(VAR OPTION): VAR becomes the directory that
# `fb_config OPTION` names, or "" where fb_config is missing or does not
# know the option (it then prints its usage, which is no absolute path).
function(zbudf_fb_config_dir var option)
  find_program(FB_CONFIG fb_config)
  set(_dir "")
  if(FB_CONFIG)
    execute_process(COMMAND ${FB_CONFIG} ${option} OUTPUT_VARIABLE _dir
                    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0 OR NOT _dir MATCHES "^/[^ \t\n]*$")
      set(_dir "")
    endif()
  endif()
  set(${var} "${_dir}" PARENT_SCOPE)
endfunction()

if(ZBUDF_DEBIAN_RELEASE)
  set(ZBUDF_FB_VERSION ${ZBUDF_DEBIAN_FIREBIRD})
  set(ZBUDF_FB_CONF_DIR /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/firebird/${ZBUDF_DEBIAN_FIREBIRD})
  set(ZBUDF_FB_PLUGINS_DIR ${ZBUDF_FB_CONF_DIR}/plugins)
  set(_udf_dir ${ZBUDF_FB_CONF_DIR}/UDF)
  set(_udr_dir ${ZBUDF_FB_PLUGINS_DIR}/udr)
else()
  set(ZBUDF_FB_VERSION "")
  find_program(FB_CONFIG fb_config)
  if(FB_CONFIG)
    execute_process(COMMAND ${FB_CONFIG} --version OUTPUT_VARIABLE _version ERROR_QUIET)
    if(_version MATCHES "^([0-9]+\\.[0-9]+)")
      set(ZBUDF_FB_VERSION ${CMAKE_MATCH_1})
    endif()
  endif()
  zbudf_fb_config_dir(ZBUDF_FB_CONF_DIR --confdir)
  zbudf_fb_config_dir(ZBUDF_FB_PLUGINS_DIR --pluginsdir)
  # Firebird 3 answers --udfdir; Firebird 4 dropped that option, so fall
  # back on the UDF folder under the server's root (--confdir), and last on
  # the usual place under the libdir.
  zbudf_fb_config_dir(_udf_dir --udfdir)
  if(_udf_dir STREQUAL "" AND NOT ZBUDF_FB_CONF_DIR STREQUAL "")
    set(_udf_dir ${ZBUDF_FB_CONF_DIR}/UDF)
  elseif(_udf_dir STREQUAL "")
    set(_udf_dir ${CMAKE_INSTALL_FULL_LIBDIR}/firebird/UDF)
  endif()
  # Where --pluginsdir is missing, plugins/udr under the server's root (the
  # folder of firebird.msg, --msgdir), and last under the libdir.
  zbudf_fb_config_dir(_msg_dir --msgdir)
  if(NOT ZBUDF_FB_PLUGINS_DIR STREQUAL "")
    set(_udr_dir ${ZBUDF_FB_PLUGINS_DIR}/udr)
  elseif(NOT _msg_dir STREQUAL "")
    set(_udr_dir ${_msg_dir}/plugins/udr)
  else()
    set(_udr_dir ${CMAKE_INSTALL_FULL_LIBDIR}/firebird/plugins/udr)
  endif()
endif()
if(ZBUDF_FB_VERSION VERSION_LESS 4.0)
  set(ZBUDF_FB_UDF_ACCESS "Restrict UDF")
else()
  set(ZBUDF_FB_UDF_ACCESS "None")
endif()
if(ZBUDF_FB_VERSION STREQUAL "")
  set(ZBUDF_FB_SERVICE firebird3.0)
else()
  set(ZBUDF_FB_SERVICE firebird${ZBUDF_FB_VERSION})
endif()
set(ZBUDF_UDF_DIR "${_udf_dir}" CACHE PATH "Directory the module is installed into")
set(ZBUDF_UDR_DIR "${_udr_dir}" CACHE PATH "Directory the external-routine module is installed into")
message(STATUS "zbUdf module directory: ${ZBUDF_UDF_DIR}")
message(STATUS "zbUdr module directory: ${ZBUDF_UDR_DIR}")
message(STATUS "Firebird server: ${ZBUDF_FB_VERSION}, UdfAccess without a line: ${ZBUDF_FB_UDF_ACCESS}")
