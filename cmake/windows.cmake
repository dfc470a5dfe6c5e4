# The libraries' cache that scripts/web-deps and scripts/windows-deps share
# (scripts/debsource.sh) keeps only what was built whole; it runs anywhere.
add_test(NAME DepsCache.KeepsOnlyWhatWasBuiltWhole
  COMMAND ${CMAKE_SOURCE_DIR}/tests/depscache_check.sh ${CMAKE_SOURCE_DIR})
