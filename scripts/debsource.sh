# shellcheck shell=bash
# shellcheck disable=SC2154 # deps_tool, pins and toolchain_id come from the sourcing script
# Sourced by scripts/web-deps and scripts/windows-deps: C libraries built
# from Debian's source packages at pinned upstream versions, into a prefix
# kept in a cache outside the clone.
#
# The sourcing script sets deps_tool (its name, for messages), pins (one
# "NAME UPSTREAM BUILDER" an entry: source package NAME at the upstream
# version UPSTREAM, with epoch, without the Debian revision, built by its
# function build_BUILDER into "$dest", see install_library), toolchain_id
# and key_helpers (see library_key).
#
# The cache: ${TIDEWANE_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tidewane-deps}
# holds one prefix a target (web, windows), which BUILD/<link> points at;
# TIDEWANE_DEPS_CACHE=none puts the prefix itself at BUILD/<link>. A library
# is built again only when its key changes: its full Debian version, the
# text of its build function and of the helpers it uses, and the toolchain's
# versions. Its stamp, stamps/NAME_VERSION holding "NAME VERSION KEY", is
# written last; the list of its files, stamps/NAME.files, before they go
# into the prefix, so that a build stopped halfway, or an older build of
# the library, is taken out of the prefix before the library is built again.

mirror=http://deb.debian.org/debian
suite=bookworm

say() { echo "$deps_tool: $*"; }
die() { echo "$deps_tool: error: $*" >&2; exit 1; }
usage() {
  sed -n 's/^# \{0,1\}//; 2,/^set -euo/p' "$0" | sed '$d'
}

# Prints the highest of the offered Debian versions $2... whose upstream
# version (with epoch, without the Debian revision) is exactly $1; fails
# when none is.
choose_version() {
  local upstream=$1 best='' v
  shift
  for v in "$@"; do
    [ "${v%-*}" = "$upstream" ] || continue
    [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best" || continue
    best=$v
  done
  [ -n "$best" ] || return 1
  echo "$best"
}
refuse_pin() {
  die "no version ${1:+of $1 }the archive offers has the pinned upstream $2 (it offers ${3:-none}); update the pin in scripts/$deps_tool"
}

# --- the prefix, in the cache or in the build folder --------------------------
# deps_prefix BUILD TARGET LINK: sets prefix (the libraries' prefix),
# stamps, work (BUILD/LINK-work: downloads, sources, logs) and cached
# (1 when the prefix is the cache's); makes BUILD/LINK the prefix or a link
# to it; holds the prefix's lock until the script ends, so that two builds
# sharing the cache take turns.
deps_prefix() {
  local build=$1 target=$2 link cache
  link=$build/$3
  cache=${TIDEWANE_DEPS_CACHE:-${XDG_CACHE_HOME:-${HOME:?}/.cache}/tidewane-deps}
  work=$link-work
  if [ "$cache" = none ]; then
    cached=0
    [ ! -L "$link" ] || rm -f "$link"
    mkdir -p "$link" || die "cannot make $link"
    prefix=$link
  else
    # shellcheck disable=SC2034 # read by the sourcing script
    cached=1
    mkdir -p "$cache/$target" || die "cannot make the cache folder $cache/$target"
    prefix=$(cd "$cache/$target" && pwd -P)
    if [ -L "$link" ]; then
      [ "$(readlink "$link")" = "$prefix" ] || rm -f "$link"
    elif [ -e "$link" ]; then
      # Built here before the cache, or with TIDEWANE_DEPS_CACHE=none.
      say "replacing $link, built in the build folder, by a link to the cache's $prefix"
      rm -rf "$link"
    fi
    [ -L "$link" ] || ln -s "$prefix" "$link" || die "cannot link $link to $prefix"
  fi
  stamps=$prefix/stamps
  mkdir -p "$stamps" "$work/logs"
  if command -v flock >/dev/null 2>&1; then
    exec {deps_lock}>>"$stamps/.lock"
    if ! flock -n "$deps_lock"; then
      say "waiting for another build of the libraries in $prefix"
      flock "$deps_lock"
    fi
  fi
}

# Lets other builds at the prefix before the script ends (its check only
# reads the prefix, and Wine's server, which outlives the check's programs
# by a few seconds, would hold the lock meanwhile).
deps_unlock() {
  [ -z "${deps_lock:-}" ] || exec {deps_lock}>&-
  deps_lock=
}

stamp_of() { echo "$stamps/$1_${2//[:~+]/_}"; }

# The full version of library $1 built before at upstream $2, if any.
built_version() {
  local f
  for f in "$stamps/$1_"*; do
    [ -f "$f" ] && choose_version "$2" "$(cut -d' ' -f2 "$f")" && return 0
  done
  return 1
}

# library_key NAME VERSION BUILDER: a hash of what NAME's build depends on:
# its version, its build function and the helpers named in key_helpers,
# and toolchain_id (set by the sourcing script).
library_key() {
  local f
  {
    echo "$1 $2"
    declare -f "build_$3"
    for f in ${key_helpers:-}; do declare -f "$f"; done
    echo "$toolchain_id"
  } | sha256sum | cut -c1-16
}

# library_present NAME VERSION KEY: whether NAME is in the prefix as that
# build. A stamp without a key was placed by hand, with the library, and is
# kept.
library_present() {
  local stamp fields
  stamp=$(stamp_of "$1" "$2")
  [ -f "$stamp" ] && [ -f "$prefix/share/licenses/$1.copyright" ] || return 1
  read -r -a fields < "$stamp"
  [ "${#fields[@]}" -eq 2 ] || [ "${fields[2]:-}" = "$3" ]
}

# Takes library $1 out of the prefix: its stamp first, then the files its
# list names.
remove_library() {
  local name=$1 list=$stamps/$1.files f
  rm -f "$stamps/${name}_"*
  [ -f "$list" ] || return 0
  while IFS= read -r f; do
    [ -n "$f" ] && rm -f "$prefix/$f"
  done < "$list"
  find "$prefix" -mindepth 1 -depth -type d -empty ! -path "$stamps" -delete 2>/dev/null || true
  rm -f "$list"
}

# install_library NAME VERSION KEY BUILDER COPYRIGHT: builds NAME with
# build_BUILDER, which installs into "$dest" ("$stage$prefix", as DESTDIR
# does; the prefix itself holds the libraries built before), then moves it
# into the prefix. COPYRIGHT, when not empty, is taken as Debian's copyright
# file, for a notice; otherwise $src/debian/copyright.
install_library() {
  local name=$1 version=$2 key=$3 builder=$4 copyright=${5:-} list
  remove_library "$name"
  stage=$work/stage/$name
  dest=$stage$prefix
  rm -rf "$stage"
  mkdir -p "$dest/share/licenses"
  "build_$builder"
  cp "${copyright:-$src/debian/copyright}" "$dest/share/licenses/$name.copyright" ||
    die "$name: no copyright file"
  list=$stamps/$name.files
  (cd "$dest" && find . ! -type d | sed 's|^\./||' | sort) > "$list.tmp"
  mv "$list.tmp" "$list"
  cp -a "$dest/." "$prefix/" || die "$name: cannot copy it into $prefix"
  rm -rf "$stage"
  echo "$name $version $key" > "$stamps/.stamp.tmp"
  mv "$stamps/.stamp.tmp" "$(stamp_of "$name" "$version")"
}

# --- apt with a private configuration --------------------------------------
apt_opts=()
apt_ready=0
apt_setup() {
  [ $apt_ready -eq 0 ] || return 0
  local a=$work/apt
  mkdir -p "$a/lists/partial" "$a/cache/archives/partial" "$a/parts" "$a/prefs"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
    > "$a/sources.list"
  apt_opts=(-o "Dir::Etc::SourceList=$a/sources.list" -o "Dir::Etc::SourceParts=$a/parts"
            -o "Dir::Etc::PreferencesParts=$a/prefs" -o "Dir::Etc::Preferences=$a/prefs/none"
            -o "Dir::State::Lists=$a/lists" -o "Dir::Cache=$a/cache")
  # As root, apt hands downloads to its _apt user, who cannot write here.
  [ "$(id -u)" -ne 0 ] || apt_opts+=(-o APT::Sandbox::User=root)
  say "reading the source index of Debian $suite main"
  # apt-get update only warns when it cannot reach the archive; without an
  # index, now or from before, nothing can be chosen.
  local ok=1 log=$work/logs/apt-update.log
  apt-get "${apt_opts[@]}" -q update > "$log" 2>&1 || ok=0
  # shellcheck disable=SC2016 # apt's own format
  [ -n "$(apt-get "${apt_opts[@]}" indextargets --format '$(FILENAME)' 'Created-By: Sources' 2>/dev/null)" ] || ok=0
  if [ $ok -eq 0 ]; then
    tail -n 20 "$log" >&2
    echo "$deps_tool: apt-get update with the private configuration failed" >&2
    return 1
  fi
  ! grep -q '^W: Failed to fetch' "$log" ||
    echo "$deps_tool: warning: the source index could not be refreshed; using the one read before (log: $log)" >&2
  apt_ready=1
}

# The Debian versions of source package $1 that the archive serves.
offered_versions() {
  { apt-cache "${apt_opts[@]}" showsrc "$1" 2>/dev/null || true; } |
    awk -v name="$1" '/^Package: /{ours = ($2 == name)} ours && /^Version: /{print $2}' | sort -u | paste -sd' '
}

# Fetches the files of source package $1 at version $2 into $work/downloads,
# each checked against the hash in the archive's index. Upstream signatures
# (.asc) are left out: they are not needed to unpack, and the archive does
# not serve every one of them.
fetch_source() {
  local name=$1 version=$2 uris url file hash
  uris=$(apt-get "${apt_opts[@]}" -q source --print-uris "$name=$version" 2>>"$work/logs/$name.log" | grep "^'") ||
    die "apt-get source --print-uris $name=$version failed (log: $work/logs/$name.log)"
  mkdir -p "$work/downloads"
  while read -r url file _ hash; do
    url=${url//\'/}
    case "$file" in *.asc) continue ;; esac
    [ -s "$work/downloads/$file" ] && [ "$(sha256sum < "$work/downloads/$file" | cut -d' ' -f1)" = "${hash#SHA256:}" ] && continue
    /usr/lib/apt/apt-helper "${apt_opts[@]}" download-file "$url" "$work/downloads/$file" "$hash" \
      >> "$work/logs/$name.log" 2>&1 || die "cannot download $url (log: $work/logs/$name.log)"
  done <<< "$uris"
  dsc=$work/downloads/$(awk '{print $2}' <<< "$uris" | grep '\.dsc$')
  grep -qx "Version: $version" "$dsc" || die "$dsc is not version $version"
}

# Unpacks a "3.0 (quilt)" source package afresh into $work/src/$1: the
# upstream tarball, the debian/ tarball, then Debian's patches in order.
unpack_source() {
  local name=$1 dir=$work/src/$1 orig deb patch opts
  grep -qx 'Format: 3.0 (quilt)' "$dsc" || die "$dsc: only the 3.0 (quilt) format is handled"
  orig=$(sed -n 's/^ [0-9a-f]\{64\} [0-9]* \(.*\.orig\.tar\.[a-z0-9]*\)$/\1/p' "$dsc" | sort -u)
  deb=$(sed -n 's/^ [0-9a-f]\{64\} [0-9]* \(.*\.debian\.tar\.[a-z0-9]*\)$/\1/p' "$dsc" | sort -u)
  if [ -z "$orig" ] || [ -z "$deb" ]; then die "$dsc names no upstream or debian tarball"; fi
  rm -rf "$dir"
  mkdir -p "$dir"
  tar -xf "$work/downloads/$orig" -C "$dir" --strip-components=1
  tar -xf "$work/downloads/$deb" -C "$dir"
  if [ -f "$dir/debian/patches/series" ]; then
    while read -r patch opts; do
      [ -n "$patch" ] || continue
      # shellcheck disable=SC2086 # a series line may carry patch options
      (cd "$dir" && patch ${opts:--p1} -s -f --no-backup-if-mismatch < "debian/patches/$patch") \
        >> "$work/logs/$name.log" 2>&1 || die "$name: Debian's patch $patch does not apply (log: $work/logs/$name.log)"
    done < <(sed -e 's/#.*//' "$dir/debian/patches/series")
  fi
  src=$dir
}

# Runs a build step with its output in the library's log; on failure shows
# the end of it.
logged() {
  local name=$1; shift
  if ! "$@" >> "$work/logs/$name.log" 2>&1; then
    tail -n 30 "$work/logs/$name.log" >&2
    die "$name: '$*' failed (whole log: $work/logs/$name.log)"
  fi
}

# --- the pinned libraries ------------------------------------------------------
# build_pins WHAT: builds each library of pins that the prefix lacks, saying
# "building with WHAT"; sets built (how many were). Without the archive's
# index, what was built at the pinned upstream stays.
build_pins() {
  local with=$1 archive=1 pin name upstream builder offered version key start
  built=0
  apt_setup || archive=0
  for pin in "${pins[@]}"; do
    read -r name upstream builder <<< "$pin"
    if [ $archive -eq 0 ]; then
      version=$(built_version "$name" "$upstream") || die "cannot read the archive's index to fetch $name"
      if library_present "$name" "$version" "$(library_key "$name" "$version" "$builder")"; then
        say "$name $version kept as built (the archive's index could not be read)"
      else
        say "$name $version kept as built, though its build has changed since (the archive's index could not be read)"
      fi
      continue
    fi
    offered=$(offered_versions "$name")
    # shellcheck disable=SC2086 # one word per version
    version=$(choose_version "$upstream" $offered) || refuse_pin "$name" "$upstream" "$offered"
    say "$name $version (pinned upstream $upstream)"
    key=$(library_key "$name" "$version" "$builder")
    library_present "$name" "$version" "$key" && continue
    start=$SECONDS
    : > "$work/logs/$name.log"
    say "$name $version: fetching"
    fetch_source "$name" "$version"
    say "$name $version: unpacking and applying Debian's patches"
    unpack_source "$name"
    say "$name $version: building with $with (log: $work/logs/$name.log)"
    install_library "$name" "$version" "$key" "$builder"
    say "$name $version: done in $((SECONDS - start)) s"
    built=$((built + 1))
  done
}
