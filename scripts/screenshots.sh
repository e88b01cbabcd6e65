#!/bin/sh
# Regenerates the pictures of the README in docs/: the Windows dialogs of fwpush.exe and
# fwrescue.exe under Wine (Wine's virtual desktop draws the title bars; the dialogs' font
# "MS Sans Serif" is Wine's own from fonts-wine, a little wider than Windows' one, so two
# labels are still cut), and the Linux terminal dialogs (tmux captures drawn as PNG).
# One command:
#   sh scripts/screenshots.sh
# Everything runs inside private network namespaces against qoxsim, like the tests.
set -e
cd "$(dirname "$0")/.."
top=$(pwd)
sh scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j2 --target fwpush fwrescue
cmake --preset release >/dev/null
cmake --build --preset release -j2 --target fwpush fwrescue qoxsim win_test_tools

shots=$top/build/screenshots
mkdir -p "$shots" docs
export FW_WINDRIVER=$top/build/release/tests/win/windriver.exe
export FW_WD=$top/tests/win/wd
export FW_WINDOWS_BUILD_DIR=$top/build/windows
export FW_WINE_TIMEOUT=400
export FW_QOXSIM=$top/build/release/sim/qoxsim
# A prefix of its own: the virtual desktop is set in its registry, which the tests'
# prefix must not have.
tests/netns-run tests/win/wine-run "$shots/wineprefix" "$shots/wine" \
  sh "$top/scripts/screenshots_wine.sh" "$top/docs"
tests/netns-run sh "$top/scripts/screenshots_tty.sh" "$top/build/release" "$top/docs"
echo "screenshots: written to docs/ ($(ls docs/*.png | wc -l) pictures)"
