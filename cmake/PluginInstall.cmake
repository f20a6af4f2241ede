# Where GIMP 3 looks for plug-ins: plug-ins/NAME/NAME in the plug-in folder
# GIMP itself reports (gimplibdir of pkg-config gimp-3.0, e.g.
# /usr/lib/x86_64-linux-gnu/gimp/3.0/plug-ins), whatever the install prefix:
# GIMP reads no plug-ins below /usr/local.  PRETTLE_PLUGIN_DIR moves it; a
# relative one is taken below the prefix (a Flatpak extension's plug-ins/).
# With PRETTLE_INSTALL_USER, the user's own GIMP 3 profile instead.
pkg_get_variable(GIMP_LIBDIR gimp-3.0 gimplibdir)
set(PRETTLE_PLUGIN_DIR "${GIMP_LIBDIR}/plug-ins" CACHE STRING
    "The folder GIMP 3 reads plug-ins from, absolute or below the install prefix (default: GIMP's own)")

if(PRETTLE_INSTALL_USER)
  # The profile and prettle-batch's ~/.local would otherwise land in /.
  if("$ENV{HOME}" STREQUAL "" AND NOT WIN32)
    message(FATAL_ERROR "PRETTLE_INSTALL_USER installs into the home folder, but HOME is not set")
  endif()
  # The profile folder is named after GIMP's major.minor version (GIMP/3.0,
  # GIMP/3.2), not after its API, which stays 3.0.
  string(REGEX MATCH "^[0-9]+\\.[0-9]+" GIMP_PROFILE_VERSION "${GIMP_VERSION}")
  if(DEFINED ENV{GIMP3_DIRECTORY} AND NOT "$ENV{GIMP3_DIRECTORY}" STREQUAL "")
    set(PRETTLE_PLUGIN_ROOT "$ENV{GIMP3_DIRECTORY}/plug-ins")
  elseif(WIN32)
    file(TO_CMAKE_PATH "$ENV{APPDATA}" PRETTLE_APPDATA)
    set(PRETTLE_PLUGIN_ROOT "${PRETTLE_APPDATA}/GIMP/${GIMP_PROFILE_VERSION}/plug-ins")
  elseif(APPLE)
    set(PRETTLE_PLUGIN_ROOT "$ENV{HOME}/Library/Application Support/GIMP/${GIMP_PROFILE_VERSION}/plug-ins")
  elseif(DEFINED ENV{XDG_CONFIG_HOME} AND NOT "$ENV{XDG_CONFIG_HOME}" STREQUAL "")
    set(PRETTLE_PLUGIN_ROOT "$ENV{XDG_CONFIG_HOME}/GIMP/${GIMP_PROFILE_VERSION}/plug-ins")
  else()
    set(PRETTLE_PLUGIN_ROOT "$ENV{HOME}/.config/GIMP/${GIMP_PROFILE_VERSION}/plug-ins")
  endif()
else()
  set(PRETTLE_PLUGIN_ROOT "${PRETTLE_PLUGIN_DIR}")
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

# The folders an install creates are noted before anything is written (in
# install_folders.txt, beside install_manifest.txt), so that uninstall removes
# those and no folder that was there before (/usr/local/bin, GIMP's own
# plug-ins folder).  Called before the first install rule.
function(record_install_folders)
  install(CODE "include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/InstallFolders.cmake\")
record_created_folders(\"${CMAKE_BINARY_DIR}\")")
endfunction()

# `cmake --build build --target uninstall` removes what the last install put in place.
add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -DFOLDERS=${CMAKE_BINARY_DIR}/install_folders.txt
          -P "${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake"
  COMMENT "Uninstalling the plug-ins")
