# ZBUDF_DEBIAN_RELEASE: the Debian release whose Firebird package the build
# installs into and makes its package for (cmake/DebianPackage.cmake), 12 or
# 13; by default the release of this machine when the build is for it, and
# none elsewhere. The modules are the same for both (built against whichever
# Firebird headers are here); the folders, the server package and the
# package's version differ:
#   ZBUDF_DEBIAN_CODENAME  the release's name (bookworm, trixie)
#   ZBUDF_DEBIAN_FIREBIRD  its Firebird version (3.0, 4.0), the folder under
#                          /usr/lib/<multiarch>/firebird and the middle of
#                          the server package's name
include_guard(GLOBAL)

set(_host_release "")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING AND EXISTS /etc/os-release)
  file(STRINGS /etc/os-release _os REGEX "^(ID|VERSION_ID)=")
  if("ID=debian" IN_LIST _os)
    list(FILTER _os INCLUDE REGEX "^VERSION_ID=")
    string(REGEX REPLACE "^VERSION_ID=\"?([0-9]+)\"?$" "\\1" _host_release "${_os}")
  endif()
endif()
if(NOT _host_release MATCHES "^(12|13)$")
  set(_host_release "")
endif()
set(ZBUDF_DEBIAN_RELEASE "${_host_release}" CACHE STRING
    "Debian release to install and package for (12: Firebird 3.0, 13: Firebird 4.0; empty: none)")
set_property(CACHE ZBUDF_DEBIAN_RELEASE PROPERTY STRINGS "" 12 13)

if(ZBUDF_DEBIAN_RELEASE STREQUAL "12")
  set(ZBUDF_DEBIAN_CODENAME bookworm)
  set(ZBUDF_DEBIAN_FIREBIRD 3.0)
elseif(ZBUDF_DEBIAN_RELEASE STREQUAL "13")
  set(ZBUDF_DEBIAN_CODENAME trixie)
  set(ZBUDF_DEBIAN_FIREBIRD 4.0)
elseif(NOT ZBUDF_DEBIAN_RELEASE STREQUAL "")
  message(FATAL_ERROR "ZBUDF_DEBIAN_RELEASE is ${ZBUDF_DEBIAN_RELEASE}: 12 or 13, or empty for none")
endif()
