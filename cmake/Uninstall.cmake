# Removes every file the last `cmake --install` of this build directory
# wrote, as listed in its install_manifest.txt, and the package's own
# folders (zbudf and those below it) once they are empty. The manifest holds
# the paths without DESTDIR: an install into DESTDIR is removed with the same
# DESTDIR.
#   [DESTDIR=...] cmake --build BUILD_DIR --target uninstall
set(_manifest "${CMAKE_BINARY_DIR}/install_manifest.txt")
if(NOT EXISTS "${_manifest}")
  message(FATAL_ERROR "${_manifest} not found: nothing was installed from this build directory")
endif()
file(STRINGS "${_manifest}" _listed)
set(_dirs "")
foreach(_path IN LISTS _listed)
  set(_file "$ENV{DESTDIR}${_path}")
  if(IS_SYMLINK "${_file}" OR EXISTS "${_file}")
    message(STATUS "Removing ${_file}")
    file(REMOVE "${_file}")
    if(IS_SYMLINK "${_file}" OR EXISTS "${_file}")
      message(FATAL_ERROR "could not remove ${_file}")
    endif()
  else()
    message(STATUS "Already gone: ${_file}")
  endif()
  # The folders of the path from its zbudf folder down; a shared one such as
  # bin/ or the server's UDF folder stays even when empty.
  get_filename_component(_dir "${_path}" DIRECTORY)
  while(_dir MATCHES "/zbudf(/|$)")
    list(APPEND _dirs "${_dir}")
    get_filename_component(_dir "${_dir}" DIRECTORY)
  endwhile()
endforeach()
# The deepest first, so that a folder is empty once those below it are gone.
list(REMOVE_DUPLICATES _dirs)
list(SORT _dirs ORDER DESCENDING)
foreach(_dir IN LISTS _dirs)
  set(_dir "$ENV{DESTDIR}${_dir}")
  if(IS_DIRECTORY "${_dir}")
    file(GLOB _left "${_dir}/*")
    if(NOT _left)
      message(STATUS "Removing ${_dir}")
      file(REMOVE_RECURSE "${_dir}")
    endif()
  endif()
endforeach()
file(REMOVE "${_manifest}")
