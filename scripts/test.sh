#!/bin/sh
# The whole test run from a fresh clone: set-up, both builds, every test.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j2
cmake --preset debug >/dev/null
cmake --build --preset debug -j2
ctest --preset debug -j2 "$@"
