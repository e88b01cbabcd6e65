#!/bin/sh
# The whole test run from a fresh clone: set-up, the Windows, release and debug builds
# (the release one is what scripts/demo.sh runs; optimised builds warn differently), then
# every test against the debug build (sanitizers on).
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
