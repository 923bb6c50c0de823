# Small helpers shared by every folder's CMakeLists.txt.

# Adds a subdirectory when it has a CMakeLists.txt, so folders can land one by one.
function(qm_add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt.
function(qm_add_all_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# qm_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest executable whose tests CTest discovers one by one.
function(qm_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  # One variable only: gtest_discover_tests splits a list of them into
  # separate arguments and keeps just the first.
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QM_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# qm_add_library(name SOURCES ... LIBS ...): a static, position-independent
# library of one subsystem; headers are included as "folder/File.h" from src/.
function(qm_add_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(L_LIBS)
    target_link_libraries(${name} PUBLIC ${L_LIBS})
  endif()
endfunction()

# qm_add_tests_from_glob(PREFIX name LIBS lib...): one GoogleTest executable per
# *Test.cpp file of the current folder, named PREFIX_<file>, so the suites of a
# folder build independently of each other.
function(qm_add_tests_from_glob)
  cmake_parse_arguments(T "" "PREFIX" "LIBS" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(f IN LISTS files)
    get_filename_component(stem ${f} NAME_WE)
    qm_add_test(NAME ${T_PREFIX}_${stem} SOURCES ${f} LIBS ${T_LIBS})
  endforeach()
endfunction()

# qm_add_library_from_glob(name LIBS ...): a subsystem library of every .cpp
# file of the current folder.
function(qm_add_library_from_glob name)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  qm_add_library(${name} SOURCES ${files} LIBS ${L_LIBS})
endfunction()
