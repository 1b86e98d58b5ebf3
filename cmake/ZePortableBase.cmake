# The host's base set: the shared libraries a disc may take from whatever
# x86-64 desktop it is put into, so that the portable medium does not carry
# them. Every other library the program, its sender and its Qt plugins load
# goes on the medium. One entry a line, a regular expression on the file
# name (the soname the loader asks for), with the reason it stays the host's.
#
# The configure step and the install script of the portable medium both
# include this file, and the disc test builds its chroot from the closure of
# exactly these libraries.
set(ZE_PORTABLE_BASE_LIBRARIES
  # glibc: the loader, the C library and its split-off parts must match the
  # kernel interface and each other, so they are always the host's.
  "^ld-linux-x86-64\\.so\\.2$"
  "^lib(c|m|dl|pthread|rt|resolv|util|anl|mvec|BrokenLocale)\\.so\\.[0-9]+$"
  "^libnss_[a-z0-9_]+\\.so\\.[0-9]+$"
  # The compiler's runtime (libstdc++ and libgcc_s): backward compatible, and
  # on every desktop since its own programs need it.
  "^libstdc\\+\\+\\.so\\.6$"
  "^libgcc_s\\.so\\.1$"
  # The OpenGL and EGL dispatch libraries (glvnd): they load the GPU
  # driver, which must be the host's.
  "^lib(GL|GLX|GLdispatch|EGL|OpenGL)\\.so\\.[0-9]+$"
  # The display server's core client libraries, which every X or XWayland
  # desktop has.
  "^lib(X11|X11-xcb|xcb|Xau|Xdmcp)\\.so\\.[0-9]+$"
  # The host's font configuration: fontconfig and freetype read the host's
  # fonts and settings; expat, zlib and libpng are what they need themselves.
  "^libfontconfig\\.so\\.1$"
  "^libfreetype\\.so\\.6$"
  "^libexpat\\.so\\.1$"
  "^libz\\.so\\.1$"
  "^libpng16\\.so\\.16$"
)
