# Where `zbudf-ddl --check` looks when fb_config does not answer at run time:
# the server's configuration and plugins directories as fb_config tells them
# here, and the directory the UDR module is installed into.
include(${CMAKE_CURRENT_LIST_DIR}/FirebirdConfig.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/FirebirdUdrDir.cmake)
zbudf_fb_config_dir(_fb_conf_dir --confdir)
zbudf_fb_config_dir(_fb_plugins_dir --pluginsdir)
target_compile_definitions(zbudf-ddl PRIVATE
  ZBUDF_FB_CONF_DIR="${_fb_conf_dir}"
  ZBUDF_FB_PLUGINS_DIR="${_fb_plugins_dir}"
  ZBUDF_UDR_INSTALL_DIR="${ZBUDF_UDR_DIR}")
