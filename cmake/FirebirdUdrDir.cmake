# ZBUDF_UDR_DIR: where the server's external-routine engine looks for UDR
# modules, the udr folder of the plugins directory (`fb_config --pluginsdir`).
# Where that option is missing, fall back on plugins/udr under the server's
# root (the folder of firebird.msg, `fb_config --msgdir`), and last on the
# usual place under the libdir.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/FirebirdConfig.cmake)
if(NOT DEFINED ZBUDF_UDR_DIR)
  zbudf_fb_config_dir(_plugins --pluginsdir)
  zbudf_fb_config_dir(_msg --msgdir)
  if(NOT _plugins STREQUAL "")
    set(_udr_dir "${_plugins}/udr")
  elseif(NOT _msg STREQUAL "")
    set(_udr_dir "${_msg}/plugins/udr")
  else()
    set(_udr_dir "${CMAKE_INSTALL_FULL_LIBDIR}/firebird/plugins/udr")
  endif()
  set(ZBUDF_UDR_DIR "${_udr_dir}" CACHE PATH "Directory the external-routine module is installed into")
endif()
message(STATUS "zbUdr module directory: ${ZBUDF_UDR_DIR}")
