# The tests that need no window, built for Windows and run under Wine by
# CTest (`ctest --test-dir BUILD/windows-obj`; the toolchain's emulator runs
# them, in the prefix BUILD/windows-obj/wine, made on first use). They are
# the desktop's test files; tests/support has Windows files of its own for
# what is POSIX there (support/windows: temporary folders, commands,
# runInChild without fork). GoogleTest and LAME, which makes the test MP3s,
# come from scripts/windows-deps; LAME goes into no program.
#
# The test programs are made in BUILD/windows-obj/tests (the show's programs
# are in bin/) and work there. They need nothing of the native build at run
# time (no tidewane.velk) and no display: velkpack_test runs bin/velkpack.exe,
# commandline_test bin/tidewane.exe without a display. The tree's paths
# reach them on Wine's drive Z: (the root of the file system in every
# prefix), so that they hold whatever folder a test works in.

find_package(GTest CONFIG REQUIRED)
pkg_check_modules(LAME REQUIRED IMPORTED_TARGET lame)
include(GoogleTest)
enable_testing()

add_library(testsupport STATIC
  ${ROOT}/tests/support/common.cpp
  ${ROOT}/tests/support/mp3.cpp
  ${ROOT}/tests/support/windows/death.cpp
  ${ROOT}/tests/support/windows/files.cpp
  ${ROOT}/tests/support/windows/process.cpp)
target_include_directories(testsupport PUBLIC ${ROOT}/tests)
target_link_libraries(testsupport PUBLIC tidewane_app GTest::gtest GTest::gtest_main PkgConfig::LAME)
target_compile_definitions(testsupport PUBLIC
  TIDEWANE_BINARY_DIR="Z:${CMAKE_BINARY_DIR}/bin"
  TIDEWANE_SOURCE_DIR="Z:${ROOT}")

set(TEST_FOLDER ${CMAKE_BINARY_DIR}/tests)
file(MAKE_DIRECTORY ${TEST_FOLDER})
# The test programs use libmpg123 as the programs do, the DLL beside them.
file(COPY ${MPG123_DLL} DESTINATION ${TEST_FOLDER})

# Wine's server and its system programs start with a prefix's first
# program and stay a few seconds after its last one. Started by a test, they
# would hold CTest's pipes open that long: each case took 2.3 s instead of
# a few hundredths. So they start once, before the tests, with nothing of
# CTest's, and stay 10 s after the last program.
add_test(NAME Wine.StartsItsServerForTheTests
  COMMAND /usr/bin/env WINEDEBUG=-all WINEPREFIX=${TIDEWANE_WINEPREFIX} /bin/sh -c
    "(/usr/lib/wine/wineserver -p10; /usr/lib/wine/wine64 wineboot) </dev/null >/dev/null 2>&1"
  WORKING_DIRECTORY ${TEST_FOLDER})
set_tests_properties(Wine.StartsItsServerForTheTests PROPERTIES FIXTURES_SETUP WineServer TIMEOUT 120)

# tests/NAME_test.cpp, each a program of its own with the tools' manifest
# (UTF-8 as the code page, as the programs under test have). The cases come
# from the sources (gtest_add_tests: nothing runs under Wine to list them);
# those that cannot run here are listed with the reason and disabled.
set(WINDOWS_TESTS archive audio commandline launcher music timeline velkpack)
# The capture tool draws in a window on Windows (there is no EGL).
set(commandline_DISABLED ArchiveSearch.TheCaptureFindsTheArchiveBesideItFromAnyFolder)
# SDL for Windows is built without its disk driver (scripts/windows-deps).
set(audio_DISABLED AudioSystem.HeadlessPlaybackOnTheDiskDriverPlaysTheStreamOnce)
set(music_DISABLED MusicPlayback.HeadlessOnTheDiskDriverToTheEnd)
foreach(test ${WINDOWS_TESTS})
  set(name ${test}_test)
  add_executable(${name} ${ROOT}/tests/${name}.cpp ${ROOT}/tools/windows/tool.rc)
  target_link_libraries(${name} PRIVATE testsupport)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TEST_FOLDER})
  gtest_add_tests(TARGET ${name} SOURCES ${ROOT}/tests/${name}.cpp
    WORKING_DIRECTORY ${TEST_FOLDER} TEST_LIST cases)
  set_tests_properties(${cases} PROPERTIES
    TIMEOUT 600 LABELS ${name} FIXTURES_REQUIRED WineServer)
  foreach(disabled ${${test}_DISABLED})
    if(NOT disabled IN_LIST cases)
      message(FATAL_ERROR "windows/tests.cmake disables ${disabled}, which ${name}.cpp does not have")
    endif()
    set_tests_properties(${disabled} PROPERTIES DISABLED TRUE)
  endforeach()
endforeach()
# Cases that only Windows has: tests/windows/NAME_test.cpp, the program
# NAME_windows_test.
file(GLOB WINDOWS_ONLY_TESTS CONFIGURE_DEPENDS ${ROOT}/tests/windows/*_test.cpp)
foreach(source ${WINDOWS_ONLY_TESTS})
  get_filename_component(test ${source} NAME_WE)
  string(REGEX REPLACE "_test$" "_windows_test" name ${test})
  add_executable(${name} ${source} ${ROOT}/tools/windows/tool.rc)
  target_link_libraries(${name} PRIVATE testsupport)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TEST_FOLDER})
  gtest_add_tests(TARGET ${name} SOURCES ${source} WORKING_DIRECTORY ${TEST_FOLDER} TEST_LIST cases)
  set_tests_properties(${cases} PROPERTIES
    TIMEOUT 600 LABELS ${name} FIXTURES_REQUIRED WineServer)
endforeach()
add_dependencies(velkpack_windows_test velkpack)
add_dependencies(velkpack_test velkpack)
add_dependencies(commandline_test tidewane)
