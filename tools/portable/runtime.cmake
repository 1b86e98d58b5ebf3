# Install step of the portable medium (component "portable"): copies the Qt
# plugins the program loads into ZELVANO/plugins, then every shared library
# that the program, its DICOM sender and those plugins need, except the host's
# base set, into ZELVANO/lib; gives each copy its RUNPATH, and puts the Debian
# copyright file of every package copied from into ZELVANO/licenses.
#
# Set by the install code before this script runs:
#   ZE_SOURCE_DIR        the project's sources (for the base set)
#   ZE_QT_PLUGINS_DIR    the host's Qt plugin folder
#   ZE_PORTABLE_PLUGINS  plugins to copy, relative to it (platforms/libqxcb.so ...)
#   ZE_PORTABLE_OPENED   libraries Qt opens by name at run time (full host paths)
#   ZE_PORTABLE_REPORT   folder for the lists the disc test reads
#   ZE_PATCHELF          Debian's patchelf
#   ZE_STORESCU          the host's DICOM sender, installed into ZELVANO/bin
#   ZE_PORTABLE_TRANSLATIONS  Qt's translations, installed into ZELVANO/translations
cmake_minimum_required(VERSION 3.21)
include(${ZE_SOURCE_DIR}/cmake/ZePortableBase.cmake)

set(app ${CMAKE_INSTALL_PREFIX}/ZELVANO)
set(libdir ${app}/lib)
file(REMOVE_RECURSE ${libdir} ${app}/plugins ${app}/licenses)
file(MAKE_DIRECTORY ${libdir} ${app}/licenses ${ZE_PORTABLE_REPORT})

function(ze_is_base name out)
  set(hit FALSE)
  foreach(re IN LISTS ZE_PORTABLE_BASE_LIBRARIES)
    if(name MATCHES "${re}")
      set(hit TRUE)
      break()
    endif()
  endforeach()
  set(${out} ${hit} PARENT_SCOPE)
endfunction()

function(ze_patch_runpath file runpath)
  execute_process(COMMAND ${ZE_PATCHELF} --set-rpath "${runpath}" "${file}"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "patchelf could not set the RUNPATH of ${file}: ${err}")
  endif()
endfunction()

# The plugins, each in its category's folder, found from the libraries
# through ../../lib.
set(plugins)
set(host_files)
foreach(plugin IN LISTS ZE_PORTABLE_PLUGINS)
  set(from ${ZE_QT_PLUGINS_DIR}/${plugin})
  if(NOT EXISTS ${from})
    message(FATAL_ERROR "The Qt plugin ${from} is missing (see tools/install-deps.sh)")
  endif()
  get_filename_component(category ${plugin} DIRECTORY)
  file(COPY ${from} DESTINATION ${app}/plugins/${category})
  set(to ${app}/plugins/${plugin})
  ze_patch_runpath(${to} "$ORIGIN/../../lib")
  list(APPEND plugins ${to})
  list(APPEND host_files ${from})
endforeach()

set(programs ${app}/bin/zelvano ${app}/bin/storescu)
ze_patch_runpath(${app}/bin/storescu "$ORIGIN/../lib")
list(APPEND host_files ${ZE_STORESCU} ${ZE_PORTABLE_TRANSLATIONS})

# Everything the programs, the plugins and the libraries Qt opens by name
# need, the base set's own needs included.
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${programs}
  MODULES ${plugins}
  LIBRARIES ${ZE_PORTABLE_OPENED}
  RESOLVED_DEPENDENCIES_VAR closure
  UNRESOLVED_DEPENDENCIES_VAR unresolved
  CONFLICTING_DEPENDENCIES_PREFIX conflict)
if(unresolved)
  message(FATAL_ERROR "Libraries of the portable medium not found on this host: ${unresolved}")
endif()
# One library found in two folders (/lib and /usr/lib of a merged /usr are
# one): the first is taken.
if(conflict_FILENAMES)
  message(STATUS "Portable medium: found in two folders, the first taken: ${conflict_FILENAMES}")
endif()
foreach(name IN LISTS conflict_FILENAMES)
  list(GET conflict_${name} 0 first)
  list(APPEND closure ${first})
endforeach()
list(APPEND closure ${ZE_PORTABLE_OPENED})
list(REMOVE_DUPLICATES closure)

set(base)
set(others)
foreach(lib IN LISTS closure)
  get_filename_component(name ${lib} NAME)
  ze_is_base(${name} hit)
  if(hit)
    list(APPEND base ${lib})
  else()
    list(APPEND others ${lib})
  endif()
endforeach()

# What the host's base libraries pull in themselves (libbsd under libXdmcp,
# brotli under freetype) comes with them on any host: not on the medium.
file(GET_RUNTIME_DEPENDENCIES
  LIBRARIES ${base}
  RESOLVED_DEPENDENCIES_VAR base_needs
  UNRESOLVED_DEPENDENCIES_VAR base_unresolved)
set(base_closure ${base} ${base_needs})
list(REMOVE_DUPLICATES base_closure)
set(base_names)
foreach(lib IN LISTS base_closure)
  get_filename_component(name ${lib} NAME)
  list(APPEND base_names ${name})
endforeach()

set(copied)
set(manifest)
foreach(lib IN LISTS others)
  get_filename_component(name ${lib} NAME)
  if(name IN_LIST base_names)
    continue()
  endif()
  file(REAL_PATH ${lib} real)
  file(COPY_FILE ${real} ${libdir}/${name})
  ze_patch_runpath(${libdir}/${name} "$ORIGIN")
  list(APPEND copied ${name})
  list(APPEND host_files ${real})
  string(APPEND manifest "lib/${name}\n")
endforeach()
foreach(plugin IN LISTS ZE_PORTABLE_PLUGINS)
  string(APPEND manifest "plugins/${plugin}\n")
endforeach()
# The program reads this list at start: a library of the list that the
# loader took from elsewhere, or a plugin that does not load, is reported.
file(WRITE ${libdir}/medium.list "${manifest}")

# The chroot of the disc test holds exactly the base set's closure.
list(SORT base_closure)
string(REPLACE ";" "\n" text "${base_closure}")
file(WRITE ${ZE_PORTABLE_REPORT}/base-closure.txt "${text}\n")
list(LENGTH copied count)
list(LENGTH base_closure base_count)
message(STATUS "Portable medium: ${count} libraries copied, ${base_count} left to the host's base set")

# Licences: the Debian package of every file copied from the host, its
# copyright file and version. dpkg may know a file under /lib or /usr/lib
# (merged /usr), so both spellings are asked for.
set(asked)
foreach(file IN LISTS host_files)
  list(APPEND asked ${file})
  if(file MATCHES "^/usr(/lib/.*)$")
    list(APPEND asked ${CMAKE_MATCH_1})
  elseif(file MATCHES "^/lib/")
    list(APPEND asked /usr${file})
  endif()
endforeach()
execute_process(COMMAND dpkg-query --search ${asked} OUTPUT_VARIABLE owners ERROR_QUIET)
string(REPLACE "\n" ";" owners "${owners}")
set(packages)
foreach(file IN LISTS host_files)
  set(owner)
  foreach(line IN LISTS owners)
    if(line MATCHES "^([^:, ]+)(:[a-z0-9]+)?: (/.*)$")
      set(path ${CMAKE_MATCH_3})
      if(path STREQUAL file OR path STREQUAL "/usr${file}" OR "/usr${path}" STREQUAL file)
        set(owner ${CMAKE_MATCH_1})
        break()
      endif()
    endif()
  endforeach()
  if(NOT owner)
    message(FATAL_ERROR "No Debian package owns ${file}; its licence is unknown")
  endif()
  list(APPEND packages ${owner})
  get_filename_component(name ${file} NAME)
  list(APPEND files_of_${owner} ${name})
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)
set(list_text "# Debian packages copied onto this medium: package, version, files.\n")
foreach(package IN LISTS packages)
  execute_process(COMMAND dpkg-query --show --showformat=\${Version} ${package}
                  OUTPUT_VARIABLE version RESULT_VARIABLE rc)
  set(copyright /usr/share/doc/${package}/copyright)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${copyright})
    message(FATAL_ERROR "The copyright file or version of ${package} is missing (${copyright})")
  endif()
  file(REAL_PATH ${copyright} real)
  file(MAKE_DIRECTORY ${app}/licenses/${package})
  file(COPY_FILE ${real} ${app}/licenses/${package}/copyright)
  list(REMOVE_DUPLICATES files_of_${package})
  string(REPLACE ";" " " names "${files_of_${package}}")
  string(APPEND list_text "${package} ${version} ${names}\n")
endforeach()
file(WRITE ${app}/licenses/PACKAGES.txt "${list_text}")

# What a host must offer, measured from the medium's files: the newest
# version of each base library's symbols they use (objdump -T).
file(GLOB medium_elves ${app}/bin/zelvano ${app}/bin/storescu ${libdir}/*.so* ${app}/plugins/*/*.so)
execute_process(COMMAND objdump -T ${medium_elves} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump could not read the medium's files")
endif()
set(needs "# The newest symbol versions of the host's base set the medium's files use (objdump -T).\n")
foreach(tag GLIBC GLIBCXX CXXABI GCC)
  string(REGEX MATCHALL "[ (]${tag}_[0-9]+(\\.[0-9]+)*" used "${symbols}")
  set(newest 0)
  foreach(u IN LISTS used)
    string(REGEX REPLACE "^[ (]${tag}_" "" v "${u}")
    if(v VERSION_GREATER newest)
      set(newest ${v})
    endif()
  endforeach()
  string(APPEND needs "${tag}_${newest}\n")
  list(APPEND summary "${tag}_${newest}")
endforeach()
file(WRITE ${ZE_PORTABLE_REPORT}/host-requirements.txt "${needs}")
string(REPLACE ";" ", " summary "${summary}")
message(STATUS "Portable medium: the host needs ${summary}")
