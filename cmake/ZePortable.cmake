# The portable medium and its disc image.
#
# build/medium runs only where the build's Debian packages are installed; the
# portable medium (<build>/portable/medium, target portable-medium) is the same
# sample medium with a self-contained copy of the program: every library
# beyond the host's base set (cmake/ZePortableBase.cmake) in ZELVANO/lib,
# found through RUNPATH, Qt's plugins in ZELVANO/plugins through a qt.conf
# beside the program, the licences in ZELVANO/licenses and an autorun at the
# root. The target iso writes it into <build>/zelvano.iso:
#
#   cmake --build build --target iso
#
# The tree is an install of the component "portable"; nothing of this runs in
# the default build.
include(${CMAKE_SOURCE_DIR}/cmake/ZePortableBase.cmake)

# The install of the medium copies some 800 files: not one line each.
set(CMAKE_INSTALL_MESSAGE NEVER)
set(ZE_PORTABLE_DIR ${CMAKE_BINARY_DIR}/portable/medium CACHE PATH "The portable medium's tree")
set(ZE_PORTABLE_ISO ${CMAKE_BINARY_DIR}/zelvano.iso)
# The volume label the desktop shows for the mounted disc.
set(ZE_PORTABLE_LABEL ZELVANO)

# Qt's plugins the program loads: the X platform and its GL integrations,
# offscreen (for the tests), the image formats it reads (resources in JPEG,
# TIFF and ICO) or writes (JPEG, TIFF; BMP and PNG are built in), CUPS
# printing and the input contexts (compose sequences, IBus for typed CJK).
set(ZE_PORTABLE_PLUGINS
  platforms/libqxcb.so
  platforms/libqoffscreen.so
  xcbglintegrations/libqxcb-glx-integration.so
  xcbglintegrations/libqxcb-egl-integration.so
  imageformats/libqjpeg.so
  imageformats/libqtiff.so
  imageformats/libqico.so
  printsupport/libcupsprintersupport.so
  platforminputcontexts/libcomposeplatforminputcontextplugin.so
  platforminputcontexts/libibusplatforminputcontextplugin.so)

find_program(ZE_PATCHELF patchelf)
find_program(ZE_XORRISO xorriso)
find_program(ZE_STORESCU storescu PATHS /usr/bin NO_DEFAULT_PATH)
get_target_property(ze_qmake Qt5::qmake IMPORTED_LOCATION)
execute_process(COMMAND ${ze_qmake} -query QT_INSTALL_PLUGINS OUTPUT_VARIABLE ZE_QT_PLUGINS_DIR
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${ze_qmake} -query QT_INSTALL_TRANSLATIONS OUTPUT_VARIABLE ze_qt_translations
                OUTPUT_STRIP_TRAILING_WHITESPACE)
# Qt's own texts (its dialogs' buttons) in the program's languages, found
# through the qt.conf.
set(ZE_PORTABLE_TRANSLATIONS)
foreach(lang it de)
  if(EXISTS ${ze_qt_translations}/qtbase_${lang}.qm)
    list(APPEND ZE_PORTABLE_TRANSLATIONS ${ze_qt_translations}/qtbase_${lang}.qm)
  endif()
endforeach()
# Opened by name at run time, not linked: the X cursor themes of the xcb
# platform (QLibrary "Xcursor").
find_file(ZE_XCURSOR_LIBRARY libXcursor.so.1 PATHS /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu
          NO_DEFAULT_PATH)

if(NOT TARGET zelvano OR CMAKE_VERSION VERSION_LESS 3.21)
  return()
endif()
if(NOT ZE_PATCHELF OR NOT ZE_XORRISO OR NOT ZE_STORESCU OR NOT ZE_XCURSOR_LIBRARY)
  message(STATUS "portable medium: patchelf, xorriso, storescu or libXcursor missing; no iso target")
  return()
endif()

# The program finds its libraries in the lib folder beside its own. It is
# linked with that RUNPATH (rewritten at install, CMake would pad the build's
# RUNPATH with empty entries, which the loader reads as the working folder);
# build/medium has no lib folder, so the build's copy loads the host's.
set_target_properties(zelvano PROPERTIES BUILD_WITH_INSTALL_RPATH TRUE INSTALL_RPATH "\$ORIGIN/../lib")
install(TARGETS zelvano RUNTIME DESTINATION ZELVANO/bin COMPONENT portable)
# The DICOM sender: the PACS export runs storescu from the program's folder
# when it is there.
install(PROGRAMS ${ZE_STORESCU} DESTINATION ZELVANO/bin COMPONENT portable)
install(FILES ${CMAKE_SOURCE_DIR}/tools/portable/qt.conf DESTINATION ZELVANO/bin COMPONENT portable)
if(ZE_PORTABLE_TRANSLATIONS)
  install(FILES ${ZE_PORTABLE_TRANSLATIONS} DESTINATION ZELVANO/translations COMPONENT portable)
endif()
install(DIRECTORY ${ZE_APP_DIR}/res ${ZE_APP_DIR}/config DESTINATION ZELVANO COMPONENT portable)
install(DIRECTORY ${ZE_MEDIUM_DIR}/DICOM DESTINATION . COMPONENT portable)
install(FILES ${ZE_MEDIUM_DIR}/DICOMDIR DESTINATION . COMPONENT portable)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/portable/autorun DESTINATION . COMPONENT portable)
install(CODE "
  set(ZE_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
  set(ZE_QT_PLUGINS_DIR \"${ZE_QT_PLUGINS_DIR}\")
  set(ZE_PORTABLE_PLUGINS \"${ZE_PORTABLE_PLUGINS}\")
  set(ZE_PORTABLE_OPENED \"${ZE_XCURSOR_LIBRARY}\")
  set(ZE_PORTABLE_REPORT \"${CMAKE_BINARY_DIR}/portable\")
  set(ZE_PATCHELF \"${ZE_PATCHELF}\")
  set(ZE_STORESCU \"${ZE_STORESCU}\")
  set(ZE_PORTABLE_TRANSLATIONS \"${ZE_PORTABLE_TRANSLATIONS}\")
  include(\"${CMAKE_SOURCE_DIR}/tools/portable/runtime.cmake\")
" COMPONENT portable)

# The tree is laid out afresh each time, so that nothing stale travels.
set(ze_portable_deps zelvano medium)
foreach(t colortables documents fonts)
  if(TARGET ${t})
    list(APPEND ze_portable_deps ${t})
  endif()
endforeach()
add_custom_target(portable-medium
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZE_PORTABLE_DIR}
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --component portable --prefix ${ZE_PORTABLE_DIR}
  DEPENDS ${ze_portable_deps}
  COMMENT "Laying out the portable medium in ${ZE_PORTABLE_DIR}"
  VERBATIM)

# ISO 9660 with Rock Ridge (execute bits, symbolic links, long names) and
# Joliet; the ISO 9660 names keep the DICOMDIR's file IDs as they are (no
# version number ";1", no trailing period).
add_custom_target(iso
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ZE_PORTABLE_ISO}
  COMMAND ${ZE_XORRISO} -as mkisofs -quiet -rational-rock -joliet -joliet-long
          -omit-version-number -omit-period -volid ${ZE_PORTABLE_LABEL}
          -output ${ZE_PORTABLE_ISO} ${ZE_PORTABLE_DIR}
  COMMAND ${CMAKE_COMMAND} -E echo "Disc image: ${ZE_PORTABLE_ISO}"
  DEPENDS portable-medium
  COMMENT "Writing the disc image ${ZE_PORTABLE_ISO}"
  VERBATIM)
