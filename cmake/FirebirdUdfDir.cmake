# ZBUDF_UDF_DIR: where the server looks for UDF modules.
# Firebird 3 answers `fb_config --udfdir`; Firebird 4 dropped that option,
# so fall back on the UDF directory under the server's root (--confdir on
# Debian's packages), and last on the usual place under the libdir.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/FirebirdConfig.cmake)
if(NOT DEFINED ZBUDF_UDF_DIR)
  zbudf_fb_config_dir(_udf_dir --udfdir)
  if(_udf_dir STREQUAL "")
    zbudf_fb_config_dir(_root --confdir)
    if(NOT _root STREQUAL "")
      set(_udf_dir "${_root}/UDF")
    endif()
  endif()
  if(_udf_dir STREQUAL "")
    set(_udf_dir "${CMAKE_INSTALL_FULL_LIBDIR}/firebird/UDF")
  endif()
  set(ZBUDF_UDF_DIR "${_udf_dir}" CACHE PATH "Directory the module is installed into")
endif()
message(STATUS "zbUdf module directory: ${ZBUDF_UDF_DIR}")
