# cmake -P Uninstall.cmake with MANIFEST set: removes what an install wrote
# (under $DESTDIR when that is set, as for the install) and the plug-in
# folders it leaves empty.
file(STRINGS "${MANIFEST}" installed)
foreach(path IN LISTS installed)
  set(path "$ENV{DESTDIR}${path}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
  # Empty folders up to, not including, the plug-ins folder itself.
  get_filename_component(dir "${path}" DIRECTORY)
  while(NOT dir MATCHES "/plug-ins$" AND NOT dir STREQUAL "/" AND IS_DIRECTORY "${dir}")
    file(GLOB left "${dir}/*")
    if(left)
      break()
    endif()
    file(REMOVE_RECURSE "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
