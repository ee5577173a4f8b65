# One static library per source folder. Sources are globbed so that a new file in a folder
# needs no edit of a build file.
#
# Unity builds (TEVO_UNITY_BUILD, on by default) compile a folder's files in batches, so the Qt and
# library headers are parsed once per batch instead of once per file; file-local helpers (anonymous
# namespaces, statics, macros) must therefore have names unique within their folder.
set(TEVO_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/TevoTestSuites.cmake")

function(tevo_add_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PCH" ${ARGN})
  # A folder may be cut into sub-folders by area; their files belong to the same library and their
  # headers are found by file name alone, as the folder's own.
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB_RECURSE _hdr CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  set(_inc "${CMAKE_CURRENT_SOURCE_DIR}")
  foreach(_h ${_hdr})
    get_filename_component(_d "${_h}" DIRECTORY)
    list(APPEND _inc "${_d}")
  endforeach()
  list(REMOVE_DUPLICATES _inc)
  if(NOT _src)
    # A folder whose first code has not landed yet: an interface target keeps dependants linking.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${_src} ${_hdr})
  target_include_directories(${name} PUBLIC ${_inc})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  # A precompiled header pays only when every file is its own translation unit; with unity batches
  # building and loading it (about 100 MB) costs more than it saves.
  if(ARG_PCH AND NOT TEVO_UNITY_BUILD)
    target_precompile_headers(${name} PRIVATE ${ARG_PCH})
  endif()
endfunction()

# One GoogleTest executable per test folder; each test suite becomes a CTest test that runs the
# suite's cases in one process (a process per case paid the Qt start-up once per case).
# AREAS: the folder is cut into sub-folders by area, as its library is; their files belong to the same
# executable and their headers are found by file name alone.
function(tevo_add_test_folder name)
  cmake_parse_arguments(ARG "AREAS" "" "LIBS;ENV;LABELS" ${ARGN})
  if(ARG_AREAS)
    file(GLOB_RECURSE _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  else()
    file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  if(ARG_AREAS)
    file(GLOB_RECURSE _hdr CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    set(_inc "${CMAKE_CURRENT_SOURCE_DIR}")
    foreach(_h ${_hdr})
      get_filename_component(_d "${_h}" DIRECTORY)
      list(APPEND _inc "${_d}")
    endforeach()
    list(REMOVE_DUPLICATES _inc)
    target_include_directories(${name} PRIVATE ${_inc})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tevo_test_support)
  if(TEVO_UNITY_BUILD)
    # Inside a batch GCC takes the included test files for headers and warns about every TEST_F
    # whose fixture sits in an anonymous namespace.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  else()
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <QString> <vector> <cmath>)
  endif()
  set(_env "QT_QPA_PLATFORM=offscreen")
  if(ARG_ENV)
    set(_env ${ARG_ENV})
  endif()
  # The suites are listed when ctest runs (the executable prints them), so new tests need no
  # new configure run.
  set(_include "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  file(GENERATE OUTPUT "${_include}" CONTENT
"set(TEVO_SUITES_EXE [==[$<TARGET_FILE:${name}>]==])
set(TEVO_SUITES_TARGET [==[${name}]==])
set(TEVO_SUITES_CACHE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(TEVO_SUITES_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(TEVO_SUITES_ENV [==[${_env}]==])
set(TEVO_SUITES_LABELS [==[${ARG_LABELS}]==])
include([==[${TEVO_TEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
endfunction()
