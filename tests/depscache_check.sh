#!/usr/bin/env bash
# The libraries' prefix of scripts/web-deps and scripts/windows-deps
# (scripts/debsource.sh), with builds made up here: BUILD/LINK points at
# the cache; a changed build replaces the files of the one before; a build
# stopped halfway is never taken as built, and what it left in the shared
# prefix goes before the library is built again; other libraries stay.
# shellcheck disable=SC2317 # the build_ functions are called by name
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

deps_tool=depscache-check
pins=()
toolchain_id="a toolchain"
# shellcheck source=scripts/debsource.sh
. "$root/scripts/debsource.sh"
echo "the copyright" > "$tmp/copyright"
mkdir -p "$tmp/cache/test" "$tmp/build"
export TIDEWANE_DEPS_CACHE=$tmp/cache
deps_prefix "$tmp/build" test deps
[ "$(readlink "$tmp/build/deps")" = "$(cd "$tmp/cache/test" && pwd -P)" ] || fail "BUILD/deps is not a link to the cache"

# install NAME VERSION: installs with the current build_NAME.
install() { install_library "$1" "$2" "$(library_key "$1" "$2" "$1")" "$1" "$tmp/copyright"; }
present() { library_present "$1" "$2" "$(library_key "$1" "$2" "$1")"; }

build_other() { mkdir -p "$dest/include"; echo other > "$dest/include/other.h"; }
build_one() { mkdir -p "$dest/include"; echo old > "$dest/include/one.h"; echo old > "$dest/include/gone.h"; }
install other 2.0-1
install one 1.0-1
present one 1.0-1 || fail "an installed library is not present"

build_one() { mkdir -p "$dest/include"; echo new > "$dest/include/one.h"; }
present one 1.0-1 && fail "a changed build function is taken as the build before"
install one 1.0-1
present one 1.0-1 || fail "the rebuilt library is not present"
[ ! -e "$prefix/include/gone.h" ] || fail "a file only the build before installed is left"
[ "$(cat "$prefix/include/one.h")" = new ] || fail "the rebuilt library's file is not the new one"

# Stopped while building 1.0-2: neither version is taken as built.
( build_one() { mkdir -p "$dest/include"; echo half > "$dest/include/one.h"; exit 1; }; install one 1.0-2 )
present one 1.0-2 && fail "a build stopped halfway is taken as built"
present one 1.0-1 && fail "the build before is still taken as present after another started"

# Stopped while copying into the prefix: its list is written, no stamp.
mkdir -p "$prefix/lib"
echo half > "$prefix/lib/libone-half.a"
echo lib/libone-half.a >> "$stamps/one.files"
install one 1.0-2
[ ! -e "$prefix/lib/libone-half.a" ] || fail "a file of a half-installed library is left"
present one 1.0-2 || fail "a library built after a stopped one is not present"
if [ "$(cat "$prefix/include/other.h" 2>/dev/null)" != other ] || ! present other 2.0-1; then
  fail "another library's files or stamp went"
fi

( TIDEWANE_DEPS_CACHE=none; deps_prefix "$tmp/build" test deps
  [ -d "$tmp/build/deps" ] && [ ! -L "$tmp/build/deps" ] && [ "$prefix" = "$tmp/build/deps" ] ) ||
  fail "TIDEWANE_DEPS_CACHE=none does not build into BUILD/deps"
[ $failed -ne 0 ] || echo "the prefix keeps only what was built whole"
exit $failed
