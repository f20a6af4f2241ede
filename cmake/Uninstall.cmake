# cmake -P Uninstall.cmake with MANIFEST and FOLDERS set: removes what an
# install wrote (under $DESTDIR when that is set, as for the install), then
# the folders the install created (InstallFolders.cmake noted them, with the
# install's $DESTDIR), deepest first, where they are empty.  A folder that was
# there before the install is left, empty or not.
file(STRINGS "${MANIFEST}" installed)
foreach(path IN LISTS installed)
  set(path "$ENV{DESTDIR}${path}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
endforeach()
if(EXISTS "${FOLDERS}")
  file(STRINGS "${FOLDERS}" folders)
  # Deepest first: a longer path sorts after its parent.
  list(SORT folders)
  list(REVERSE folders)
  set(kept "")
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
      file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
      if(left)
        list(APPEND kept "${folder}")
      else()
        message(STATUS "Removing ${folder}/")
        file(REMOVE_RECURSE "${folder}")
      endif()
    endif()
  endforeach()
  # A folder that still holds files of another's stays noted for the next uninstall.
  list(JOIN kept "\n" text)
  if(kept)
    file(WRITE "${FOLDERS}" "${text}\n")
  else()
    file(REMOVE "${FOLDERS}")
  endif()
endif()
