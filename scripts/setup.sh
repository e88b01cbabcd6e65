#!/bin/sh
# Installs, as root with apt-get, whatever this project needs that the machine lacks.
# Safe to run again: it installs only what is missing.
set -e
packages="cmake make g++ clang libgtest-dev libncurses-dev pkg-config tmux curl atftp
  tftpd-hpa iproute2 util-linux procps wine64 wine xvfb imagemagick xdotool
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libclang-rt-14-dev libssl-dev"
# The packages and their checks (CPack's .deb: help2man, lintian, setcap), the README's
# pictures (Wine's own bitmap fonts, a monospaced font for the terminal ones).
packages="$packages help2man lintian libcap2-bin fonts-wine fonts-dejavu-core"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  if [ "$(id -u)" != "0" ]; then
    echo "setup: these packages are missing and installing them needs root:$missing" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq $missing
fi
