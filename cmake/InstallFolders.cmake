# Included by the install script before it writes anything:
# record_created_folders(BUILD_DIR) adds to BUILD_DIR/install_folders.txt
# every folder that this install is about to create (those of its
# destinations and their parents that do not exist yet, under $DESTDIR as the
# install writes them, noted with $DESTDIR so that a staged install's folders
# are never taken for the system's), for Uninstall.cmake.  The destinations are those of
# the generated install scripts, so that every install rule of the project
# counts.  Folders noted by an earlier install that still exist stay noted.
function(record_created_folders build_dir)
  set(record "${build_dir}/install_folders.txt")
  set(created "")
  if(EXISTS "${record}")
    file(STRINGS "${record}" earlier)
    foreach(folder IN LISTS earlier)
      if(IS_DIRECTORY "${folder}")
        list(APPEND created "${folder}")
      endif()
    endforeach()
  endif()
  file(GLOB_RECURSE scripts "${build_dir}/cmake_install.cmake")
  foreach(script IN LISTS scripts)
    file(STRINGS "${script}" lines REGEX "file\\(INSTALL DESTINATION \"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE ".*file\\(INSTALL DESTINATION \"([^\"]*)\".*" "\\1" destination "${line}")
      string(CONFIGURE "${destination}" destination)
      if(NOT IS_ABSOLUTE "${destination}")
        set(destination "${CMAKE_INSTALL_PREFIX}/${destination}")
      endif()
      cmake_path(NORMAL_PATH destination)
      string(REGEX REPLACE "/$" "" folder "${destination}")
      while(NOT folder STREQUAL "" AND NOT folder STREQUAL "/" AND NOT IS_DIRECTORY "$ENV{DESTDIR}${folder}")
        list(APPEND created "$ENV{DESTDIR}${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
      endwhile()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES created)
  list(JOIN created "\n" text)
  file(WRITE "${record}" "${text}\n")
endfunction()
