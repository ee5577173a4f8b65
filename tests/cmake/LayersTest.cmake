# The table of layers refuses wrong arrows between the libraries: tiny projects made of the build's own
# library helper and table (interface libraries, no compiler needed) are configured, and each must
# fail with its message or, for the right arrows, configure.
#   cmake -DTEVO_CMAKE_DIR=<source>/cmake -DWORK_DIR=<folder> -P LayersTest.cmake
cmake_minimum_required(VERSION 3.25)
foreach(_var TEVO_CMAKE_DIR WORK_DIR)
  if(NOT ${_var})
    message(FATAL_ERROR "${_var} is not set")
  endif()
endforeach()

set(_head [=[
cmake_minimum_required(VERSION 3.25)
project(LayerCheck LANGUAGES NONE)
foreach(_qt Core Gui Widgets)
  add_library(Qt6::${_qt} INTERFACE IMPORTED)
endforeach()
set_property(TARGET Qt6::Widgets PROPERTY INTERFACE_LINK_LIBRARIES Qt6::Gui)
add_library(Other::Plot INTERFACE IMPORTED)
set_property(TARGET Other::Plot PROPERTY INTERFACE_LINK_LIBRARIES Qt6::Widgets)
]=])
set(_libraries [=[
tevo_add_library(tevo_core PUBLIC_LIBS Qt6::Core Qt6::Gui)
tevo_add_library(tevo_compute PUBLIC_LIBS tevo_core)
tevo_add_library(tevo_files PUBLIC_LIBS tevo_compute)
tevo_add_library(tevo_core_ui PUBLIC_LIBS tevo_core Qt6::Widgets)
tevo_add_library(tevo_operators PUBLIC_LIBS tevo_files)
tevo_add_library(tevo_measure PUBLIC_LIBS tevo_operators tevo_core_ui)
]=])

# name | extra lines | expected text of the failure (empty: must configure)
set(_cases
  "right|target_link_libraries(tevo_operators INTERFACE tevo_core Qt6::Gui)\ntarget_link_libraries(tevo_measure INTERFACE tevo_files Other::Plot)|"
  "sideways|target_link_libraries(tevo_operators INTERFACE tevo_core_ui)|tevo_operators links tevo_core_ui, against the direction of the libraries (it may link: tevo_files)"
  "upwards|target_link_libraries(tevo_files INTERFACE tevo_measure)|tevo_files links tevo_measure, against the direction"
  "widgets|target_link_libraries(tevo_operators INTERFACE Qt6::Widgets)|tevo_operators is headless (Qt Core and Gui only) but reaches Qt Widgets: tevo_operators -> Qt6::Widgets"
  "widgets_through_others|target_link_libraries(tevo_compute INTERFACE Other::Plot)|tevo_compute is headless (Qt Core and Gui only) but reaches Qt Widgets: tevo_compute -> Other::Plot -> Qt6::Widgets"
  "unlisted|tevo_add_library(tevo_extra PUBLIC_LIBS tevo_core)|tevo_extra is not in the table of layers"
  "table_cycle|set(TEVO_LAYERS_FILE \${CMAKE_CURRENT_SOURCE_DIR}/Layers.cmake)|Table of layers: tevo_core may link only libraries listed before it, not tevo_files"
  "table_headless|set(TEVO_LAYERS_FILE \${CMAKE_CURRENT_SOURCE_DIR}/Layers.cmake)|Table of layers: the headless tevo_files cannot link tevo_core_ui, which uses Qt Widgets")
set(_table_cycle "tevo_layer(tevo_core headless tevo_files)\ntevo_layer(tevo_files headless tevo_core)\n")
set(_table_headless "tevo_layer(tevo_core headless)\ntevo_layer(tevo_core_ui widgets tevo_core)\ntevo_layer(tevo_files headless tevo_core_ui)\n")

set(_failed "")
foreach(_case ${_cases})
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _extra)
  list(LENGTH _parts _count)
  set(_expected "")
  if(_count GREATER 2)
    list(GET _parts 2 _expected)
  endif()
  set(_dir "${WORK_DIR}/${_name}")
  file(REMOVE_RECURSE "${_dir}")
  if(_name MATCHES "^table_")
    # The table's own faults: the table is read when the helper is included.
    file(WRITE "${_dir}/Layers.cmake" "${_${_name}}")
    file(WRITE "${_dir}/CMakeLists.txt" "${_head}${_extra}\ninclude(\"${TEVO_CMAKE_DIR}/TevoLibrary.cmake\")\n")
  else()
    file(WRITE "${_dir}/CMakeLists.txt"
         "${_head}include(\"${TEVO_CMAKE_DIR}/TevoLibrary.cmake\")\n${_libraries}${_extra}\n")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${_dir}" -B "${_dir}/build"
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  string(REGEX REPLACE "[ \t\r\n]+" " " _said "${_out}${_err}")
  if(_expected STREQUAL "")
    if(NOT _rc EQUAL 0)
      list(APPEND _failed "${_name}: refused right arrows: ${_said}")
    endif()
  else()
    string(FIND "${_said}" "${_expected}" _at)
    if(_rc EQUAL 0)
      list(APPEND _failed "${_name}: configured, expected the refusal \"${_expected}\"")
    elseif(_at EQUAL -1)
      list(APPEND _failed "${_name}: refused, but without \"${_expected}\": ${_said}")
    endif()
  endif()
endforeach()
if(_failed)
  list(JOIN _failed "\n" _text)
  message(FATAL_ERROR "${_text}")
endif()
