#!/bin/sh
# Unpacks Debian's atftpd into DIR (once) and prints the path of its binary. Run outside
# the private namespace, which has no way to the archive. atftpd conflicts with tftpd-hpa
# as an installed package, so it is unpacked, never installed.
#   fetch_atftpd.sh DIR
set -eu
dir=$1
binary=$dir/root/usr/sbin/atftpd
if [ ! -x "$binary" ]; then
  mkdir -p "$dir"
  chmod 777 "$dir"  # apt's download user writes here
  (cd "$dir" && apt-get download atftpd >/dev/null 2>&1) || {
    echo "fetch_atftpd.sh: apt-get download atftpd failed (run apt-get update?)" >&2
    exit 1
  }
  dpkg-deb -x "$(ls "$dir"/atftpd_*.deb | head -1)" "$dir/root"
fi
echo "$binary"
