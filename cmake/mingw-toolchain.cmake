# Cross-compiles for Windows with Debian's mingw-w64, win32 thread variant: its runtime
# uses the Windows primitives directly, so Setup.exe carries no POSIX threads library.
# SETUP_ARCH selects the target: i686 (the shipped 32-bit Setup.exe, default) or
# x86_64 (the same code built for machines that cannot run 32-bit code under Wine).
set(SETUP_ARCH "i686" CACHE STRING "Target architecture: i686 or x86_64")
set_property(CACHE SETUP_ARCH PROPERTY STRINGS i686 x86_64)

set(CMAKE_SYSTEM_NAME Windows)
if(SETUP_ARCH STREQUAL "x86_64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
  set(CMAKE_SYSTEM_PROCESSOR x86)
endif()

set(_triple ${SETUP_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER   ${_triple}-gcc-win32)
set(CMAKE_CXX_COMPILER ${_triple}-g++-win32)
set(CMAKE_RC_COMPILER  ${_triple}-windres)
# Archivers that keep the objects' link-time optimisation data usable.
set(CMAKE_AR     ${_triple}-gcc-ar-win32)
set(CMAKE_RANLIB ${_triple}-gcc-ranlib-win32)
set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
