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
set(TIDEWANE_WINDOWS_TESTS OFF)
if(NOT DEFINED TIDEWANE_WINDOWS OR TIDEWANE_WINDOWS)
  find_program(TIDEWANE_MINGW_CXX x86_64-w64-mingw32-g++-posix)
  if(TIDEWANE_MINGW_CXX AND EXISTS /usr/lib/wine/wine64)
    # The suite expects the Windows build in BUILD/windows-obj, as
    # scripts/test makes it (scripts/windows-build); tests/CMakeLists.txt
    # adds the tests of its programs.
    set(TIDEWANE_WINDOWS_TESTS ON)
    add_test(NAME Windows.LibrariesReadAsNative
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/windows-deps --check ${CMAKE_BINARY_DIR})
    set_tests_properties(Windows.LibrariesReadAsNative PROPERTIES TIMEOUT 1800)
  endif()
endif()
