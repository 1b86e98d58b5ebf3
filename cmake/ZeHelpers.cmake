# Shared build helpers: warnings, precompiled headers, library and test targets.

set(ZE_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/ze_pch.h)
set(ZE_TEST_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/ze_test_pch.h)

function(ze_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZE_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# The test programs' own code only drives the libraries under test, which keep
# the build type's flags: it compiles without optimisation and, in the
# sanitizer build, without instrumentation of its own (the program still links
# the sanitizers' run time, and the libraries it tests are instrumented). Both
# take about half the compile time of a test program. A test whose own code
# does heavy work (the screenshot analysis of the end-to-end tests) is
# OPTIMIZED: it keeps the build type's optimisation.
function(ze_test_flags target)
  cmake_parse_arguments(ARG "OPTIMIZED" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(NOT ARG_OPTIMIZED)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if(ZE_SANITIZE)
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
    ze_pch_targets()
    target_precompile_headers(${name} REUSE_FROM ze_pch_lib)
  endif()
  if(ZE_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZE_UNITY_BATCH_SIZE})
  endif()
endfunction()

# The precompiled headers, compiled once and shared: ze_pch_lib by the
# libraries, ze_test_pch_<modules> by the test programs. A target reusing one
# compiles with the same flags, so the compiler can take it; QtTest's headers
# differ with the Qt modules a program links (the macros QT_GUI_LIB,
# QT_WIDGETS_LIB, QT_NETWORK_LIB), so each set of them has a header of its own.
function(ze_pch_targets)
  if(TARGET ze_pch_lib)
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/ze_pch/ze_pch.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// Compiles the shared precompiled headers.\n")
  endif()
  add_library(ze_pch_lib STATIC ${src})
  target_link_libraries(ze_pch_lib PRIVATE Qt5::Widgets DCMTK::dcmdata)
  set_target_properties(ze_pch_lib PROPERTIES AUTOMOC OFF)
  ze_warnings(ze_pch_lib)
  target_precompile_headers(ze_pch_lib PRIVATE ${ZE_PCH_HEADER})
endfunction()

# Whether <target> links <wanted>, directly or through the libraries it links;
# the answer goes to <out>.
function(ze_links_to target wanted out)
  set(todo ${target})
  set(seen)
  while(todo)
    list(POP_FRONT todo t)
    if(t STREQUAL wanted)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    # The target's own libraries, then what each of them passes on.
    if(t STREQUAL target)
      get_target_property(libs ${t} LINK_LIBRARIES)
    else()
      get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    endif()
    foreach(l ${libs})
      # $<LINK_ONLY:x> names a library linked without its usage requirements.
      if(l AND NOT l MATCHES "^\\$<LINK_ONLY:")
        list(APPEND todo ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# The shared test header for the Qt modules <name> links; set on <name>.
function(ze_test_pch name)
  ze_pch_targets()
  set(modules Test)
  foreach(m Gui Widgets Network)
    ze_links_to(${name} Qt5::${m} has)
    if(has)
      list(APPEND modules ${m})
    endif()
  endforeach()
  string(REPLACE ";" "_" key "${modules}")
  # The header compiles with the test's own flags.
  get_target_property(optimized ${name} ZE_TEST_OPTIMIZED)
  if(optimized)
    set(flags OPTIMIZED)
    string(APPEND key "_optimized")
  else()
    set(flags)
  endif()
  set(pch ze_test_pch_${key})
  if(NOT TARGET ${pch})
    add_library(${pch} STATIC ${CMAKE_BINARY_DIR}/ze_pch/ze_pch.cpp)
    list(TRANSFORM modules PREPEND Qt5:: OUTPUT_VARIABLE qt)
    target_link_libraries(${pch} PRIVATE ${qt} DCMTK::dcmdata)
    set_target_properties(${pch} PROPERTIES AUTOMOC OFF)
    ze_test_flags(${pch} ${flags})
    target_precompile_headers(${pch} PRIVATE ${ZE_TEST_PCH_HEADER})
  endif()
  target_precompile_headers(${name} REUSE_FROM ${pch})
  # A test's own moc output is next to nothing; reading the header would cost
  # it more than it saves.
  get_target_property(bin ${name} BINARY_DIR)
  set_source_files_properties(${bin}/${name}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${name}
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# ze_add_test(<name> SOURCES ... LIBS ... [GUI] [OPTIMIZED] [LABELS ...] [FIXTURES ...] [ENV ...])
# A Qt Test executable registered with CTest. GUI tests run offscreen.
function(ze_add_test name)
  cmake_parse_arguments(ARG "GUI;OPTIMIZED" "TIMEOUT" "SOURCES;LIBS;LABELS;FIXTURES;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  target_compile_definitions(${name} PRIVATE
    ZE_FIXTURES_DIR="${ZE_FIXTURES_DIR}"
    ZE_MEDIUM_DIR="${ZE_MEDIUM_DIR}"
    ZE_APP_DIR="${ZE_APP_DIR}"
    ZE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(ARG_OPTIMIZED)
    ze_test_flags(${name} OPTIMIZED)
    set_target_properties(${name} PROPERTIES ZE_TEST_OPTIMIZED TRUE)
  else()
    ze_test_flags(${name})
  endif()
  if(ZE_PCH)
    # Chosen once every folder is read: a test's CMakeLists may link more
    # libraries after this call.
    # (A deferred call reads its arguments when it runs, hence the EVAL.)
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL ze_test_pch [[${name}]])")
  endif()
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
# With ZE_PREBUILT_FIXTURES the sets are taken as another build made them in
# ${ZE_FIXTURES_DIR} (the sanitizer build reuses the main build's): nothing is
# generated, and the makers are not built.
function(ze_add_fixture_set name)
  cmake_parse_arguments(ARG "" "" "COMMAND;DEPENDS" ${ARGN})
  set(out ${ZE_FIXTURES_DIR}/${name})
  set(stamp ${ZE_FIXTURES_DIR}/${name}.stamp)
  if(ZE_PREBUILT_FIXTURES)
    if(NOT EXISTS ${stamp})
      message(FATAL_ERROR "ZE_PREBUILT_FIXTURES: ${out} was not generated (build the fixtures first)")
    endif()
    add_custom_target(fixtures_${name})
    return()
  endif()
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${CMAKE_COMMAND} -E env ZE_OUT=${out} DCMDICTPATH=/usr/share/libdcmtk17/dicom.dic LANG=C.UTF-8 ${ZE_TOOL_ENV}
            ${ARG_COMMAND}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    WORKING_DIRECTORY ${ZE_FIXTURES_DIR}
    DEPENDS ${ARG_DEPENDS}
    COMMENT "Generating fixtures: ${name}"
    VERBATIM)
  add_custom_target(fixtures_${name} ALL DEPENDS ${stamp})
endfunction()
