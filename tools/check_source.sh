#!/bin/sh
# The project's own rules for product code, checked by reading the sources:
#  - no OS header and no raw socket or thread call above platform/;
#  - no exceptions, new or delete in product code;
#  - no unbounded string copies or formatting (strcpy, strcat, sprintf, vsprintf, gets);
#  - core/ is protocol only: it includes nothing of the run layer (wizard/, recovery/) or
#    the dialogs, and neither shows messages nor ends the process.
# Comments and string literals are blanked first. Prints each offending line and exits 1
# when there is one.
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 2
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Copies of the sources with // comments, /* */ comment lines and "strings" blanked,
# line numbers kept.
strip() {
  for f in "$@"; do
    mkdir -p "$work/$(dirname "$f")"
    sed -e 's/"\([^"\\]\|\\.\)*"/""/g' -e 's://.*$::' -e 's:^\s*/\?\*.*$::' "$f" > "$work/$f"
  done
}
report() {
  echo "check_source: $1"
  echo "$2" | sed "s:^$work/::; s/^/  /"
  status=1
}
above="core wizard recovery fwpush fwrescue fwfleet"
files_above=$(find $above -name '*.cpp' -o -name '*.h' 2>/dev/null)
files_platform=$(find platform -name '*.cpp' -o -name '*.h' -o -name '*.c' 2>/dev/null)
strip $files_above $files_platform
a=$(for f in $files_above; do echo "$work/$f"; done)
p=$(for f in $files_above $files_platform; do echo "$work/$f"; done)

hits=$(grep -nE '#include *<(windows|winsock2?|ws2tcpip|commctrl|sys/[a-z_]+|netinet/[a-z_]+|arpa/inet|unistd|pthread|poll|fcntl|netdb|ifaddrs|curses|ncurses)\.h>' $files_above /dev/null)
[ -n "$hits" ] && report "OS headers above platform/" "$hits"

hits=$(grep -nE '(^|[^_a-zA-Z.>])(socket|bind|connect|recvfrom|sendto|setsockopt|closesocket|pthread_create|CreateThread|Sleep|usleep)\s*\(' $a /dev/null)
[ -n "$hits" ] && report "raw OS calls above platform/" "$hits"

hits=$(grep -nE '\b(throw|try|catch)\b|\bnew\s+[A-Za-z_]|\bdelete\s*(\[\])?\s*[A-Za-z_(]' $p /dev/null | grep -v '= *delete')
[ -n "$hits" ] && report "exceptions or new/delete in product code" "$hits"

hits=$(grep -nE '(^|[^_a-zA-Z])(strcpy|strcat|sprintf|vsprintf|gets|wsprintfA?)\s*\(' $p /dev/null)
[ -n "$hits" ] && report "unbounded copies or formatting" "$hits"

# (Includes are read from the sources themselves: blanking strings empties their names.)
core_files=$(find core -name '*.cpp' -o -name '*.h')
c=$(for f in $core_files; do echo "$work/$f"; done)
hits=$( (grep -nE '#include *"(\.\./)?(wizard|recovery|fwpush|fwrescue)/|#include *"\.\./platform/(ui|thread|entry)\.h"' $core_files /dev/null;
         grep -nE '\b(g_app|g_variant|fail_and_exit|show_error_box|end_process|ui_[a-z_]+)\b' $c /dev/null) )
[ -n "$hits" ] && report "core/ reaches the run layer, the dialogs or the process end" "$hits"

# fwfleet runs many devices at once: it keeps its own state per device and never touches
# the dialog programs' run layer (their one-run globals, their dialogs).
fleet_files=$(find fwfleet -name '*.cpp' -o -name '*.h' 2>/dev/null)
f=$(for x in $fleet_files; do echo "$work/$x"; done)
hits=$( (grep -nE '#include *"(\.\./)?wizard/|#include *"\.\./platform/ui\.h"' $fleet_files /dev/null;
         grep -nE '\b(g_app|g_variant|show_error_box|ui_[a-z_]+)\b' $f /dev/null) )
[ -n "$hits" ] && report "fwfleet/ reaches the dialog programs' run layer or dialogs" "$hits"

[ $status = 0 ] && echo "check_source: product code follows the rules"
exit $status
