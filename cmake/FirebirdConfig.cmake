# zbudf_fb_config_dir(VAR OPTION): VAR becomes the directory that
# `fb_config OPTION` names, or "" where fb_config is missing or does not
# know the option (it then prints its usage, which is no absolute path).
include_guard(GLOBAL)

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
