#!/bin/sh
# The Windows zip (run by wine-run, like the tests in tests/win):
#   zip_warning.sh CMAKE
# builds it (cmake --build FW_WINDOWS_BUILD_DIR --target package), checks that it holds
# fwpush.exe, fwrescue.exe and a README.txt with CRLF line ends, unpacks it, and runs the
# unpacked fwpush.exe: its warning dialog opens with its text and buttons, and Cancel
# ends it with exit code 0.
set -u
. "$(dirname "$0")/../win/lib.sh"
cmake=$1
windows=$FW_WINDOWS_BUILD_DIR
[ -f "$windows/CMakeCache.txt" ] || { echo "no windows build at $windows; skipping" >&2; exit 77; }
[ -f "$FW_WINDRIVER" ] || { echo "windriver.exe not built; skipping" >&2; exit 77; }
work=$(mktemp -d) || exit 1
program_pid=
cleanup() {
  [ -n "$program_pid" ] && { kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

"$cmake" --build "$windows" --target package >"$FW_WINE_LOGS/package.log" 2>&1 ||
  { tail -30 "$FW_WINE_LOGS/package.log" >&2; fail "cmake --build $windows --target package failed"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows/CMakeCache.txt")
zip=$windows/fwtools-$version-windows-x64.zip
[ -f "$zip" ] || fail "no $zip"
(cd "$work" && "$cmake" -E tar xf "$zip") || fail "cannot unpack $zip"
top=$work/fwtools-$version-windows-x64
find "$work" -type f | sed "s|^$work/||" | sort >"$FW_ARTIFACTS/zip-contents.txt"
cat "$FW_ARTIFACTS/zip-contents.txt"
for file in fwpush.exe fwrescue.exe README.txt; do
  [ -f "$top/$file" ] || fail "the zip lacks fwtools-$version-windows-x64/$file"
done
[ "$(wc -l <"$FW_ARTIFACTS/zip-contents.txt")" = 3 ] || fail "the zip holds more than the three files"
# The zip's programs are stripped copies of the built ones; each must still carry the
# generated image as its resource, byte for byte.
for pair in fwpush:726 fwrescue:112; do
  exe=${pair%%:*} id=${pair#*:}
  wd resource-dump "$top/$exe.exe" QOX_FIRMWARE "$id" "$work/$exe.bin" ||
    fail "cannot read QOX_FIRMWARE/$id of the zip's $exe.exe"
  cmp -s "$work/$exe.bin" "$windows/firmware/qox5102.bin" ||
    fail "the zip's $exe.exe does not carry the generated image"
done
# Every line of README.txt ends in CR LF (no bare LF), and it names the version.
lines=$(wc -l <"$top/README.txt")
crlf=$(grep -c "$(printf '\r')\$" "$top/README.txt")
[ "$lines" -gt 5 ] && [ "$crlf" = "$lines" ] || fail "README.txt: $crlf of $lines lines end in CR LF"
grep -q "$version" "$top/README.txt" || fail "README.txt does not name version $version"

title="QOX-5102 Firmware Upgrade"
start_program "$top/fwpush.exe" zip-fwpush
wd wait-window "$title" 120 >/dev/null || { wd windows >&2; fail "no window titled \"$title\""; }
wd text "$title" 1021 | grep -q '^WARNING: Forcing a firmware upgrade on your QOX' ||
  fail "warning text: $(wd text "$title" 1021)"
[ "$(wd text "$title" 1)" = Continue ] || fail "button 1 is \"$(wd text "$title" 1)\""
[ "$(wd text "$title" 2)" = Cancel ] || fail "button 2 is \"$(wd text "$title" 2)\""
wd click "$title" 2 || fail "cannot press Cancel"
wait_program 60
[ "$program_rc" = 0 ] || fail "the zip's fwpush.exe ended with $program_rc after Cancel"
program_pid=
echo "ok: the zip holds fwpush.exe, fwrescue.exe and a CRLF README.txt; its fwpush.exe opens the warning dialog under wine"
