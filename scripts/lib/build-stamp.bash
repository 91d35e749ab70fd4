# Build stamps (sourced, not run): what a folder of built files was made from,
# and the checksums of what it holds. The stamp is the folder's file
# testar-build.stamp: the identity of the build (lines naming what it was made
# from: version, recipe, tools, the builds it was made against), then
# "sha256  ./path" for every other file of the folder. It is written last, so
# a build that was interrupted has none.
#
#   stamp_matches DIR IDENTITY   true when DIR holds a build of IDENTITY, untouched since
#   stamp_write DIR IDENTITY     records DIR's files as the build of IDENTITY
#   stamp_digest DIR             the sha256 of DIR's stamp, which names that build exactly

stamp_file=testar-build.stamp

# "sha256  ./path" for every file of DIR but the stamp, in a fixed order.
stamp_manifest() {
  (cd "$1" && find . \( -type f -o -type l \) ! -path "./$stamp_file" -print0 | LC_ALL=C sort -z |
    xargs -0 -r sha256sum)
}

stamp_matches() {
  [ -f "$1/$stamp_file" ] || return 1
  [ "$(cat "$1/$stamp_file")" = "$(printf '%s\n' "$2"; stamp_manifest "$1")" ]
}

stamp_write() {
  local manifest
  manifest=$(stamp_manifest "$1")
  printf '%s\n%s\n' "$2" "$manifest" >"$1/$stamp_file.tmp"
  mv "$1/$stamp_file.tmp" "$1/$stamp_file"
}

stamp_digest() {
  sha256sum <"$1/$stamp_file" | cut -d ' ' -f 1
}
