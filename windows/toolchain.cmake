# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix thread
# model: std::thread and std::mutex work) and runs what it builds under
# Wine. The C libraries come from scripts/windows-deps:
#
#   cmake -S . -B build-windows \
#     -DCMAKE_TOOLCHAIN_FILE=windows/toolchain.cmake \
#     -DTIDEWANE_WINDOWS_DEPS=BUILD/windeps
#
# Libraries and headers are looked for only there and in mingw-w64's own
# folder (/usr/x86_64-w64-mingw32: zlib, the Windows headers), programs
# only on the host. Libraries link statically, C and C++ runtimes too, so
# that a program imports nothing but Windows's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TIDEWANE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TIDEWANE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIDEWANE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TIDEWANE_MINGW}-windres)

# try_compile projects read this file again without the cache: pass the
# prefix on to them.
set(TIDEWANE_WINDOWS_DEPS "${TIDEWANE_WINDOWS_DEPS}" CACHE PATH
  "the C libraries built for Windows by scripts/windows-deps (BUILD/windeps)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TIDEWANE_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${TIDEWANE_MINGW})
if(TIDEWANE_WINDOWS_DEPS)
  # BUILD/windeps is usually a link into the libraries' cache, and their
  # pkg-config files name the cache's folder: both are roots.
  get_filename_component(_tidewane_deps_real "${TIDEWANE_WINDOWS_DEPS}" REALPATH)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${_tidewane_deps_real}")
  if(NOT _tidewane_deps_real STREQUAL TIDEWANE_WINDOWS_DEPS)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${TIDEWANE_WINDOWS_DEPS}")
  endif()
  # pkg-config reads only the target's files, not the host's.
  set(ENV{PKG_CONFIG_LIBDIR} "${_tidewane_deps_real}/lib/pkgconfig:/usr/${TIDEWANE_MINGW}/lib/pkgconfig")
else()
  set(ENV{PKG_CONFIG_LIBDIR} "/usr/${TIDEWANE_MINGW}/lib/pkgconfig")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# mingw-w64's zlib comes as libz.a and the DLL's import library libz.dll.a,
# which find_library would prefer (Windows-GNU lists .dll.a first, after
# this file is read): name the static one.
set(ZLIB_LIBRARY /usr/${TIDEWANE_MINGW}/lib/libz.a CACHE FILEPATH "zlib, static")
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Programs run by the build and its tests (CTest, gtest_discover_tests)
# run under Wine 8, whose loader Debian keeps off PATH, in a Wine prefix
# of the build's own (BUILD/wine, made on first use: about 9 s and 700 MB)
# unless TIDEWANE_WINEPREFIX names another; WINEDEBUG=-all keeps Wine's
# own messages out of the programs' output.
set(TIDEWANE_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "the Wine prefix that runs the build's programs")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TIDEWANE_WINEPREFIX)
set(CMAKE_CROSSCOMPILING_EMULATOR
  /usr/bin/env;WINEDEBUG=-all;WINEPREFIX=${TIDEWANE_WINEPREFIX};/usr/lib/wine/wine64)
