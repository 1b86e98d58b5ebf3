# Shared build helpers: warnings, precompiled headers, library and test targets.

set(ZE_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/ze_pch.h)

function(ze_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZE_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# ze_add_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [NO_PCH])
# One static library per folder; its folder is the public include directory.
function(ze_add_library name)
  cmake_parse_arguments(ARG "NO_PCH" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  ze_warnings(${name})
  if(ZE_SANITIZE)
    target_link_options(${name} INTERFACE -fsanitize=address,undefined)
  endif()
  if(ZE_PCH AND NOT ARG_NO_PCH)
    target_precompile_headers(${name} PRIVATE ${ZE_PCH_HEADER})
  endif()
endfunction()

# ze_add_test(<name> SOURCES ... LIBS ... [GUI] [LABELS ...] [FIXTURES ...] [ENV ...])
# A Qt Test executable registered with CTest. GUI tests run offscreen.
function(ze_add_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS;FIXTURES;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  target_compile_definitions(${name} PRIVATE
    ZE_FIXTURES_DIR="${ZE_FIXTURES_DIR}"
    ZE_MEDIUM_DIR="${ZE_MEDIUM_DIR}"
    ZE_APP_DIR="${ZE_APP_DIR}"
    ZE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  ze_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set(env "LANG=C.UTF-8" "LC_ALL=C.UTF-8" "QT_QPA_PLATFORM=offscreen"
          "DCMDICTPATH=${ZE_APP_DIR}/res/dicom.dic" ${ARG_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
endfunction()

# ze_add_fixture_set(<name> COMMAND <cmd> [args...] [DEPENDS files-or-targets...])
# Generates a set of test fixtures once, at build time, into ${ZE_FIXTURES_DIR}/<name>.
# The command runs with the output folder as its working directory and gets it as
# ZE_OUT in its environment; it is run again only when one of its dependencies changes.
function(ze_add_fixture_set name)
  cmake_parse_arguments(ARG "" "" "COMMAND;DEPENDS" ${ARGN})
  set(out ${ZE_FIXTURES_DIR}/${name})
  set(stamp ${ZE_FIXTURES_DIR}/${name}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${CMAKE_COMMAND} -E env ZE_OUT=${out} DCMDICTPATH=/usr/share/libdcmtk17/dicom.dic LANG=C.UTF-8 ${ARG_COMMAND}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    WORKING_DIRECTORY ${ZE_FIXTURES_DIR}
    DEPENDS ${ARG_DEPENDS}
    COMMENT "Generating fixtures: ${name}"
    VERBATIM)
  add_custom_target(fixtures_${name} ALL DEPENDS ${stamp})
endfunction()
