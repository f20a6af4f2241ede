# Where GIMP 3 looks for plug-ins: plug-ins/NAME/NAME under gimplibdir, taken
# relative to the prefix so that a packager's DESTDIR and prefix both work; or,
# with PRETTLE_INSTALL_USER, the user's own GIMP 3 profile.
pkg_get_variable(GIMP_LIBDIR gimp-3.0 gimplibdir)
pkg_get_variable(GIMP_PREFIX gimp-3.0 prefix)
string(REGEX REPLACE "^${GIMP_PREFIX}/?" "" GIMP_LIBDIR_RELATIVE "${GIMP_LIBDIR}")

if(PRETTLE_INSTALL_USER)
  # The profile and prettle-batch's ~/.local would otherwise land in /.
  if("$ENV{HOME}" STREQUAL "")
    message(FATAL_ERROR "PRETTLE_INSTALL_USER installs into the home folder, but HOME is not set")
  endif()
  # The profile folder is named after GIMP's major.minor version (GIMP/3.0,
  # GIMP/3.2), not after its API, which stays 3.0.
  string(REGEX MATCH "^[0-9]+\\.[0-9]+" GIMP_PROFILE_VERSION "${GIMP_VERSION}")
  if(DEFINED ENV{GIMP3_DIRECTORY} AND NOT "$ENV{GIMP3_DIRECTORY}" STREQUAL "")
    set(PRETTLE_PLUGIN_ROOT "$ENV{GIMP3_DIRECTORY}/plug-ins")
  elseif(DEFINED ENV{XDG_CONFIG_HOME} AND NOT "$ENV{XDG_CONFIG_HOME}" STREQUAL "")
    set(PRETTLE_PLUGIN_ROOT "$ENV{XDG_CONFIG_HOME}/GIMP/${GIMP_PROFILE_VERSION}/plug-ins")
  else()
    set(PRETTLE_PLUGIN_ROOT "$ENV{HOME}/.config/GIMP/${GIMP_PROFILE_VERSION}/plug-ins")
  endif()
else()
  set(PRETTLE_PLUGIN_ROOT "${GIMP_LIBDIR_RELATIVE}/plug-ins")
endif()

function(install_gimp_plugin target)
  install(TARGETS ${target} RUNTIME DESTINATION "${PRETTLE_PLUGIN_ROOT}/${target}")
endfunction()

# One plug-in executable: its sources and libraries plus the code every
# plug-in shares.
function(add_gimp_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} plugin_common)
  install_gimp_plugin(${name})
endfunction()

# `cmake --build build --target uninstall` removes what the last install put in place.
add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P "${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake"
  COMMENT "Uninstalling the plug-ins")
