#!/usr/bin/env bash
# Installs every Debian package the viewer, its tests and its fixture generator need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# patchelf and xorriso: the portable medium's RUNPATHs and its disc image.
# The fonts of the names of every character set, on screen and in the report PDFs
# (cmake/ZeFonts.cmake lists their files): fonts-dejavu-core (Latin, Greek,
# Cyrillic, Hebrew, Arabic), fonts-wqy-zenhei (Chinese, Japanese, Korean),
# fonts-droid-fallback (half-width katakana), fonts-tlwg-loma-ttf (Thai),
# fonts-hanazono (ideographs beyond the basic plane).
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build git pkg-config ccache \
  qtbase5-dev qttools5-dev-tools qttools5-dev libqt5opengl5-dev libqt5svg5-dev qt5-image-formats-plugins \
  libdcmtk-dev dcmtk libopenjp2-7-dev libopenjp2-tools libgdcm-tools dicom3tools \
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg \
  libhpdf-dev libquazip5-dev libxcb1-dev libpoppler-qt5-dev poppler-utils zlib1g-dev \
  xvfb xauth x11-apps imagemagick fonts-dejavu-core fonts-wqy-zenhei fonts-droid-fallback fonts-tlwg-loma-ttf fonts-hanazono libgl1-mesa-dri \
  python3-pydicom libbenchmark-dev xdotool x11-utils x11-xserver-utils qttranslations5-l10n \
  cups printer-driver-cups-pdf \
  orthanc xdg-utils unzip mold openbox \
  fuse3 python3-fusepy \
  patchelf xorriso
