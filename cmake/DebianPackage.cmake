# The Debian package for the release ZBUDF_DEBIAN_RELEASE names
# (cmake/DebianRelease.cmake), made by CPack's DEB generator:
#   cmake --build BUILD --target package
# makes BUILD/zbudf_<version>-1~deb<release>_<arch>.deb.
# It holds what the install rules name but the header, under /usr and in the
# release's Firebird folders, and in /usr/share/doc/zbudf the copyright,
# the Debian changelog and README.Debian. Its version is the project's with the Debian
# revision 1~deb<release>, so that the package of a later release sorts
# above that of an earlier one. Depends: the release's Firebird server core
# and what the modules and the tool link (dpkg-shlibdeps on this machine's
# libraries; the later release has newer ones). Its one maintainer script,
# postinst, prints a line; the server's configuration stays the
# administrator's, and dpkg alone removes what it installed.
include_guard(GLOBAL)

set(ZBUDF_PACKAGE_MAINTAINER
    "zbUdf maintainers <maintainers@users.noreply.c-seed-042760f7.example>"
    CACHE STRING "Maintainer of the Debian package, as Name <address>")
set(ZBUDF_DEB_VERSION "${PROJECT_VERSION}-1~deb${ZBUDF_DEBIAN_RELEASE}")
# The changelog's date: SOURCE_DATE_EPOCH where it is set, else now.
string(TIMESTAMP ZBUDF_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(_debian ${PROJECT_BINARY_DIR}/debian)
set(_doc ${_debian}/doc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in ${_debian}/changelog.Debian @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright ${_doc}/copyright COPYONLY)
# README.Debian: the administrator's steps on this release. The packaged
# UdfAccess line is "UdfAccess = None" on Debian 12, which is replaced and
# put back; Debian 13 ships it commented out, so the line is added and
# removed.
set(_conf /etc/firebird/${ZBUDF_DEBIAN_FIREBIRD}/firebird.conf)
set(_restrict "UdfAccess = Restrict ${ZBUDF_UDF_DIR}")
if(ZBUDF_DEBIAN_RELEASE STREQUAL "12")
  set(ZBUDF_README_UDFACCESS_ON "  sed -i 's|^UdfAccess = None$|${_restrict}|' ${_conf}")
  set(ZBUDF_README_UDFACCESS_OFF "  sed -i 's|^${_restrict}$|UdfAccess = None|' ${_conf}")
else()
  set(ZBUDF_README_UDFACCESS_ON "  echo '${_restrict}' >> ${_conf}")
  set(ZBUDF_README_UDFACCESS_OFF "  sed -i '\\|^${_restrict}$|d' ${_conf}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/README.Debian.in ${_doc}/README.Debian @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/postinst.in ${_debian}/control/postinst @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
execute_process(COMMAND gzip -9n -c ${_debian}/changelog.Debian
                OUTPUT_FILE ${_doc}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zbudf)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZBUDF_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "functions for Firebird ${ZBUDF_DEBIAN_FIREBIRD}: dates, numbers as text, strings, bits")
set(CPACK_PACKAGE_DESCRIPTION
    "zbUdf is a library of functions for the Firebird database server: date and
period arithmetic on serial dates, rounding and numbers written as text under
a mask, byte-string functions, comparisons and bit operations. It comes as
two modules built from the same routines: the legacy UDF module zbUdf.so and
the external-routine (UDR) module libzbUdr.so. The tool zbudf-ddl writes the
declaration scripts and tells what a server needs before it calls them.

The package leaves the server's configuration alone: the legacy module needs
the administrator's UdfAccess setting in firebird.conf, the external routines
need none.")
# The files of the default component and the package's own documents; the
# header is for C callers building from source.
install(FILES ${_doc}/copyright ${_doc}/changelog.Debian.gz ${_doc}/README.Debian
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zbudf COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_NAME zbudf)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1~deb${ZBUDF_DEBIAN_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird${ZBUDF_DEBIAN_FIREBIRD}-server-core")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# isql-fb, which runs the declaration scripts.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird${ZBUDF_DEBIAN_FIREBIRD}-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_debian}/control/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
