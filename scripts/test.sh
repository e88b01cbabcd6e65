#!/bin/sh
# The whole test run from a fresh clone: set-up, the Windows, release and debug builds
# (the release one is what scripts/demo.sh runs; optimised builds warn differently), then
# every test against the debug build (sanitizers on), a short fuzzing run of every fuzz
# target, then the suite less the Wine tests once more under ThreadSanitizer.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j2
cmake --preset release >/dev/null
cmake --build --preset release -j2
cmake --preset debug >/dev/null
cmake --build --preset debug -j2
ctest --preset debug -j2 "$@"

# Fuzzing (clang, libFuzzer): each target replays its committed corpus, then fuzzes for
# FW_FUZZ_SHORT_SECONDS (15 s); one fuzzer at a time, about three minutes in all.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2
ctest --preset fuzz "$@"

# ThreadSanitizer: every test but the Wine ones (label win: the .exe files are mingw
# builds that no sanitizer instruments). A race makes the racing process stop at once with
# exit code 66, which fails its test even where the program would end with _exit; each
# report is also written to a directory that must stay empty, so a report from a helper
# process whose exit code no test reads still fails the run.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j2
tsan_reports=$(mktemp -d)
tsan_rc=0
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 log_path=$tsan_reports/report" \
  ctest --test-dir build/tsan -LE win -j2 --output-on-failure --timeout 600 "$@" || tsan_rc=$?
if ls "$tsan_reports"/report* >/dev/null 2>&1; then
  echo "ThreadSanitizer reports:" >&2
  cat "$tsan_reports"/report* >&2
  tsan_rc=1
fi
rm -rf "$tsan_reports"
exit $tsan_rc
