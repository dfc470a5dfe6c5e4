# The Windows build's C libraries (scripts/windows-deps): built with
# mingw-w64 they must read PNGs and MP3s and transform as the system's do,
# run under Wine, and link GLFW, GLEW and SDL2 into a program that imports
# only Windows's own DLLs. Added where mingw-w64 and Wine are installed
# (scripts/install-deps --windows) unless TIDEWANE_WINDOWS, a CMake variable
# or in the environment, is 0; elsewhere the suite runs as before. A first
# run builds the libraries (minutes; later runs take them from the cache).
if(NOT DEFINED TIDEWANE_WINDOWS AND NOT "$ENV{TIDEWANE_WINDOWS}" STREQUAL "")
  set(TIDEWANE_WINDOWS $ENV{TIDEWANE_WINDOWS})
endif()
if(NOT DEFINED TIDEWANE_WINDOWS OR TIDEWANE_WINDOWS)
  find_program(TIDEWANE_MINGW_CXX x86_64-w64-mingw32-g++-posix)
  if(TIDEWANE_MINGW_CXX AND EXISTS /usr/lib/wine/wine64)
    add_test(NAME Windows.LibrariesReadAsNative
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/windows-deps --check ${CMAKE_BINARY_DIR})
    set_tests_properties(Windows.LibrariesReadAsNative PROPERTIES TIMEOUT 1800)
  endif()
endif()

# The libraries' cache that scripts/web-deps and scripts/windows-deps share
# (scripts/debsource.sh) keeps only what was built whole; it runs anywhere.
add_test(NAME DepsCache.KeepsOnlyWhatWasBuiltWhole
  COMMAND ${CMAKE_SOURCE_DIR}/tests/depscache_check.sh ${CMAKE_SOURCE_DIR})
