#!/bin/sh
# --help, --version and a wrong command line of the Linux terminal programs (no terminal
# is needed: with an argument they never start their dialogs).
#   command_line.sh VERSION IMAGE_VERSION PROGRAM...
# Each row: arguments | exit status | what stdout must hold | what stderr must hold
# ("-" for empty).
set -u
version=$1
image_version=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for program in "$@"; do
  name=$(basename "$program")
  while IFS='|' read -r args want_rc want_out want_err; do
    # shellcheck disable=SC2086
    "$program" $args >"$work/out" 2>"$work/err" </dev/null
    rc=$?
    why=
    [ "$rc" = "$want_rc" ] || why="exit status $rc, not $want_rc"
    if [ "$want_out" = - ]; then [ -s "$work/out" ] && why="$why; stdout not empty"
    else grep -qF -- "$want_out" "$work/out" || why="$why; stdout lacks '$want_out'"; fi
    if [ "$want_err" = - ]; then [ -s "$work/err" ] && why="$why; stderr not empty"
    else grep -qF -- "$want_err" "$work/err" || why="$why; stderr lacks '$want_err'"; fi
    if [ -n "$why" ]; then
      echo "FAIL: $name $args: $why" >&2
      sed 's/^/  out: /' "$work/out" >&2
      sed 's/^/  err: /' "$work/err" >&2
      failed=1
    fi
  done <<ROWS
--help|0|Usage: $name [OPTION]|-
--help|0|--version  output version information and exit|-
--help|0|Embedded firmware image: version $image_version|-
--version|0|$name $version|-
--version|0|Embedded firmware image $image_version|-
--help --version|0|Usage: $name [OPTION]|-
--bogus|2|-|$name: unrecognized option '--bogus'
--bogus|2|-|Usage: $name [--help | --version]
--version -x|2|-|unrecognized option '-x'
extra|2|-|$name: unexpected argument 'extra'
ROWS
  # The first line of --version is exactly "NAME VERSION" (help2man reads it).
  [ "$("$program" --version | head -1)" = "$name $version" ] ||
    { echo "FAIL: $name --version's first line: $("$program" --version | head -1)" >&2; failed=1; }
done
[ $failed = 0 ] && echo "ok: --help, --version and wrong command lines of $*"
exit $failed
