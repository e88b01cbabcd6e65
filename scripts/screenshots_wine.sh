#!/bin/sh
# The Windows pictures, run by scripts/screenshots.sh inside wine-run's session:
#   screenshots_wine.sh DOCS_DIR
# fwpush.exe through a whole upgrade of qoxsim (warning, address, confirmation, upload,
# success) and fwrescue.exe's welcome and recovery dialogs, each dialog cut out of
# Wine's virtual desktop with its title bar.
set -u
. "$(dirname "$0")/../tests/win/lib.sh"
docs=$1
fwpush=$(find_exe fwpush) || fail "no fwpush.exe"
fwrescue=$(find_exe fwrescue) || fail "no fwrescue.exe"
sim_pid= program_pid=
cleanup() {
  [ -n "$program_pid" ] && { kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; }
  stop_sim
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Every program opens in one virtual desktop of 640 x 480, which has a window manager of
# its own (Windows-style caption bars) and a plain background to cut the dialog out of.
"$FW_WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >"$FW_WINE_LOGS/reg.out" 2>&1
"$FW_WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 640x480 /f >>"$FW_WINE_LOGS/reg.out" 2>&1
"$FW_WINE" reg add 'HKCU\Control Panel\Colors' /v Background /d "58 110 165" /f >>"$FW_WINE_LOGS/reg.out" 2>&1
"$WINESERVER" -w >/dev/null 2>&1

# shot NAME: the virtual desktop's picture, cut to the dialog (all but the background).
shot() {
  sleep 1.5  # let the dialog paint; nothing is asserted on time
  import -display "$DISPLAY" -window root -crop 640x480+0+0 +repage "$FW_ARTIFACTS/$1-full.png" 2>>"$FW_WINE_LOGS/import.err" ||
    fail "no picture for $1"
  convert "$FW_ARTIFACTS/$1-full.png" -fuzz 2% -trim +repage -bordercolor "rgb(58,110,165)" \
    -border 6 "$docs/$1.png" || fail "cannot cut $1"
  echo "picture: docs/$1.png ($(identify -format '%wx%h' "$docs/$1.png"))"
}

title="QOX-5102 Firmware Upgrade"
start_sim "$FW_QOXSIM" "$FW_WINE_LOGS/qoxsim.log" --address 127.0.0.2 --reflash-ms 3000 \
  --tftp-retries 30 --product QOX-5102 --serial QX0000123456 --software "5.2.5(GW001)" \
  --hardware 1.0.1 --mac 00:0E:08:1A:2B:3C
start_program "$fwpush" fwpush
wd wait-window "$title" 120 >/dev/null || { wd windows >&2; fail "no warning dialog"; }
shot win-fwpush-warning
wd click "$title" 1 || fail "cannot press Continue"
wait_control "$title" 1017 60 || fail "no address dialog"
shot win-fwpush-address
wd set-ip "$title" 1000 127.0.0.2 || fail "cannot set the address"
wd pick "$title" 1017 0 || fail "cannot pick the PC's address"
wd click "$title" 1 || fail "cannot press OK"
confirm="Confirm Upgrade to Ver. "
wd wait-window "$confirm" 120 >/dev/null || fail "no confirmation dialog"
shot win-fwpush-confirm
wd click "$confirm" 1 || fail "cannot press Upgrade"
wd wait-window "Updating " 120 >/dev/null || fail "no upload dialog"
shot win-fwpush-upload
success="QOX@127.0.0.2 Upgrade Successful!"
wd wait-window "$success" 200 >/dev/null || { wd windows >&2; fail "no success dialog"; }
shot win-fwpush-success
wd click "$success" 1 || fail "cannot press OK"
wait_program 60
stop_sim

welcome="Ondrel QOX Device Firmware Upgrade Utility"
start_program "$fwrescue" fwrescue
wd wait-window "$welcome" 120 >/dev/null || fail "no welcome dialog"
shot win-fwrescue-welcome
wd click "$welcome" 1029 || fail "cannot press Recover Firmware"
recovery="QOX Firmware Recovery"
wd wait-window "$recovery" 60 >/dev/null || fail "no recovery dialog"
wd set-text "$recovery" 1027 QX0012AB || fail "cannot type the serial number"
wd pick "$recovery" 1017 0 || fail "cannot pick the PC's address"
shot win-fwrescue-recovery
wd click "$recovery" 2 || true
wait_program 30
program_pid=
