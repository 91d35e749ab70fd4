# Debian's own source packages, for the scripts that build libraries from them
# (sourced, not run). Every function reports on the error output, with the
# name in $script_name, and returns non-zero when it fails.
#
#   debian_source_version DEV_PACKAGE   the source version to build
#   debian_sources_ensure SOURCE...     a deb-src entry when apt knows none of them
#   debian_source_fetch SOURCE VERSION DIR
#                                       the signed sources, unpacked in DIR

# The versions of SOURCE whose sources apt knows, one a line, unsorted.
debian_source_versions() {
  apt-cache showsrc "$1" 2>/dev/null |
    awk -v want="$1" '/^Package: /{p=$2} /^Version: / && p==want{print $2}'
}

# Prints the version of DEV_PACKAGE's source package to build: the one the
# installed DEV_PACKAGE was built from when apt knows its sources (so that the
# Linux and the Windows builds use the same code), else the newest one apt
# knows (a mirror may have moved on). Fails when DEV_PACKAGE is not installed
# or apt knows no sources of it.
debian_source_version() {
  local dev=$1 source installed known
  if ! read -r source installed < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' "$dev" 2>/dev/null) ||
     [ -z "$installed" ]; then
    echo "$script_name: $dev is not installed (scripts/setup installs it)" >&2
    return 1
  fi
  known=$(debian_source_versions "$source")
  if grep -qxF -- "$installed" <<<"$known"; then
    echo "$installed"
  elif [ -n "$known" ]; then
    sort -u <<<"$known" | sort -r -V | head -n 1
  else
    echo "$script_name: apt knows no sources of $source" >&2
    return 1
  fi
}

# Adds a deb-src entry for each deb entry of the machine's Debian sources, in a
# file of its own, and updates the index, when apt knows the sources of none of
# the SOURCE packages named; does nothing otherwise.
debian_sources_ensure() {
  local source src_list tmp sudo=""
  for source in "$@"; do
    [ -z "$(debian_source_versions "$source")" ] || return 0
  done
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  src_list=/etc/apt/sources.list.d/testar-deb-src.sources
  if [ ! -f "$src_list" ]; then
    echo "$script_name: adding the Debian source entries ($src_list)" >&2
    tmp=$(mktemp)
    {
      for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && [ "$f" != "$src_list" ] || continue
        # Deb822 stanzas whose URIs are Debian's: the same stanza with Types: deb-src.
        awk 'BEGIN { RS=""; ORS="\n\n" }
             /Types:[^\n]*deb/ && /URIs:[^\n]*debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
      done
      if [ -f /etc/apt/sources.list ]; then
        # One-line entries, turned into the same form.
        awk '$1 == "deb" && $2 ~ /debian/ {
               uri = $2; suite = $3; comps = ""
               for (i = 4; i <= NF; i++) comps = comps (comps == "" ? "" : " ") $i
               printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n", uri, suite, comps
             }' /etc/apt/sources.list
      fi
    } >"$tmp"
    if [ ! -s "$tmp" ]; then
      rm -f "$tmp"
      echo "$script_name: found no Debian entry in the apt sources to copy" >&2
      return 1
    fi
    $sudo install -m 0644 "$tmp" "$src_list"
    rm -f "$tmp"
  fi
  $sudo apt-get update -qq
}

# Fetches and unpacks the sources of SOURCE at VERSION into the empty folder
# DIR, and prints the source tree's path. apt checks the files against the
# signed archive index, and dpkg-source refuses sources that do not match
# (no --allow-unauthenticated). The output of apt is in DIR/source.log.
debian_source_fetch() {
  local source=$1 version=$2 dir=$3 tree
  echo "$script_name: fetching Debian's $source $version sources (signature checked by apt)" >&2
  if ! (cd "$dir" && apt-get source -qq --only-source "$source=$version" >source.log 2>&1); then
    grep -E '^(E|W):' "$dir/source.log" | grep -v unsandboxed >&2 || true
    echo "$script_name: the $source $version sources could not be fetched" >&2
    return 1
  fi
  tree=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  if [ -z "$tree" ]; then
    echo "$script_name: apt-get source gave no source tree for $source" >&2
    return 1
  fi
  echo "$tree"
}
