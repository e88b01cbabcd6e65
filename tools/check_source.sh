#!/bin/sh
# The project's own rules for product code, checked by reading the sources:
#  - no OS header and no raw socket or thread call above platform/;
#  - no exceptions, new or delete in product code;
#  - no unbounded string copies or formatting (strcpy, strcat, sprintf, vsprintf, gets).
# Prints each offending line and exits 1 when there is one.
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 2
status=0
report() {
  echo "check_source: $1"
  echo "$2" | sed 's/^/  /'
  status=1
}
above="core wizard recovery fwpush fwrescue"
product="$above platform"
files_above=$(find $above -name '*.cpp' -o -name '*.h' 2>/dev/null)
files_product=$(find $product -name '*.cpp' -o -name '*.h' -o -name '*.c' 2>/dev/null)

hits=$(grep -nE '#include *<(windows|winsock2?|ws2tcpip|commctrl|sys/[a-z_]+|netinet/[a-z_]+|arpa/inet|unistd|pthread|poll|fcntl|netdb|ifaddrs|curses|ncurses)\.h>' $files_above /dev/null)
[ -n "$hits" ] && report "OS headers above platform/" "$hits"

hits=$(grep -nE '\b(socket|bind|connect|recvfrom|sendto|setsockopt|closesocket|pthread_create|CreateThread|Sleep|usleep)\s*\(' $files_above /dev/null | grep -vE '^\S+:[0-9]+:\s*//')
[ -n "$hits" ] && report "raw OS calls above platform/" "$hits"

hits=$(grep -nE '\b(throw|try|catch)\b|\bnew\s+[A-Za-z_]|\bdelete\s*(\[\])?\s*[A-Za-z_(]' $files_product /dev/null | grep -vE '^\S+:[0-9]+:\s*(//|\*)')
[ -n "$hits" ] && report "exceptions or new/delete in product code" "$hits"

hits=$(grep -nE '\b(strcpy|strcat|sprintf|vsprintf|gets|wsprintfA?)\s*\(' $files_product /dev/null | grep -vE '^\S+:[0-9]+:\s*(//|\*)')
[ -n "$hits" ] && report "unbounded copies or formatting" "$hits"

[ $status = 0 ] && echo "check_source: product code follows the rules"
exit $status
