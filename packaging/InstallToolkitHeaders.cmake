# Install-time part of the toolkit header install: the headers matching
# QM_TOOLKIT_HEADER_GLOBS under QM_SOURCE_INCLUDE_DIR (less those in
# QM_TOOLKIT_HEADER_EXCLUDE) and every project header they include, directly
# or not, copied to QM_TOOLKIT_HEADER_DEST with their paths kept.
# Run from the install script, which sets no policies of its own.
cmake_policy(VERSION 3.25)

set(pending)
foreach(pattern IN LISTS QM_TOOLKIT_HEADER_GLOBS)
  file(GLOB found RELATIVE "${QM_SOURCE_INCLUDE_DIR}" "${QM_SOURCE_INCLUDE_DIR}/${pattern}")
  list(SORT found)
  list(APPEND pending ${found})
endforeach()
list(REMOVE_ITEM pending ${QM_TOOLKIT_HEADER_EXCLUDE})

set(headers)
while(pending)
  list(POP_FRONT pending header)
  if(header IN_LIST headers)
    continue()
  endif()
  list(APPEND headers ${header})
  file(STRINGS "${QM_SOURCE_INCLUDE_DIR}/${header}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    if(included IN_LIST QM_TOOLKIT_HEADER_EXCLUDE)
      message(FATAL_ERROR "${header} includes ${included}, which a host does not get")
    endif()
    # Includes are written from the source root; anything else is a system header.
    if(EXISTS "${QM_SOURCE_INCLUDE_DIR}/${included}")
      list(APPEND pending ${included})
    endif()
  endforeach()
endwhile()

list(SORT headers)
foreach(header IN LISTS headers)
  get_filename_component(subdir "${header}" DIRECTORY)
  file(INSTALL DESTINATION "${QM_TOOLKIT_HEADER_DEST}/${subdir}" TYPE FILE FILES "${QM_SOURCE_INCLUDE_DIR}/${header}")
endforeach()
