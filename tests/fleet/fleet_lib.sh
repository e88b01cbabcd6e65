# Shared steps of the fwfleet tests (sourced after tests/net/sim_lib.sh): the programs
# from the command line, a bounded wait for a fleet's "ready", and log look-ups.
FWFLEET=$1
QOXSIM=$2
IMAGE=$3
[ -x "$FWFLEET" ] || { echo "no fwfleet at $FWFLEET"; exit 1; }
[ -x "$QOXSIM" ] || { echo "no qoxsim at $QOXSIM"; exit 1; }
T=$(mktemp -d)
at_exit 'rm -rf "$T"'
IMAGE_SHA=$(sha256sum "$IMAGE" | cut -d' ' -f1)
IMAGE_VERSION=$(dd if="$IMAGE" bs=1 skip=92 count=36 2>/dev/null | tr '\000' '\n' | head -n 1)
IMAGE_VERSION_RE=$(printf '%s' "$IMAGE_VERSION" | sed 's/[().]/\\&/g')

# has FILE REGEX NAME: one check that a line of FILE matches.
has() {
  if grep -Eq -- "$2" "$1"; then ok "$3"; else bad "$3 (no line like $2 in $(basename "$1"))"; fi
}
hasnt() {
  if grep -Eq -- "$2" "$1"; then bad "$3 ($(grep -E -- "$2" "$1" | head -n 1 | cut -c1-200))"; else ok "$3"; fi
}
# fleet ARGS...: fwfleet with stdout in $T/out, stderr in $T/err, status in $RC, stdin empty.
fleet() {
  "$FWFLEET" "$@" >"$T/out" 2>"$T/err" </dev/null
  RC=$?
}
