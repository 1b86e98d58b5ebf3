# The font files the program draws its texts with, on screen and in the report
# PDFs: copied into the medium's ZELVANO/res/fonts, registered at start from
# there, and taken by the PDF writer from there first (the host's copies at these
# Debian paths serve where the medium has none). tools/install-deps.sh installs
# their packages.
set(ZE_FONT_FILES
  # fonts-dejavu-core: Latin (ISO_IR 100, 101, 109, 110, 148, 203), Greek (126),
  # Cyrillic (144), Hebrew (138), Arabic (127)
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  # fonts-wqy-zenhei: Chinese (GB18030, GBK, ISO 2022 IR 58), Japanese (IR 87,
  # 159), Korean (IR 149) in the basic plane
  /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc
  # fonts-droid-fallback: half-width katakana (ISO_IR 13, ISO 2022 IR 13)
  /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
  # fonts-tlwg-loma-ttf: Thai (ISO_IR 166)
  /usr/share/fonts/truetype/tlwg/Loma.ttf
  # fonts-hanazono: ideographs beyond the basic plane (CJK Extension B, GB18030
  # four-byte codes)
  /usr/share/fonts/truetype/hanazono/HanaMinB.ttf
)

# Copies the list into <app dir>/res/fonts.
function(ze_copy_fonts app_dir)
  set(dir ${app_dir}/res/fonts)
  file(MAKE_DIRECTORY ${dir})
  foreach(font ${ZE_FONT_FILES})
    if(EXISTS ${font})
      configure_file(${font} ${dir} COPYONLY)
    else()
      message(WARNING "font ${font} not found (tools/install-deps.sh installs it); texts it covers show boxes")
    endif()
  endforeach()
endfunction()
