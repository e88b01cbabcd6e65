#!/bin/sh
# The Debian package, end to end, as root on this machine:
#   deb_install.sh CMAKE RELEASE_BUILD_DIR SOURCE_DIR
# 1. builds it (cmake --build RELEASE_BUILD_DIR --target package) and checks what it holds;
# 2. lintian reports no error;
# 3. dpkg -i installs it; the postinst gave fwpush and fwrescue cap_net_bind_service and
#    nothing else, qoxsim nothing;
# 4. an ordinary user (a throwaway system user made here if missing) runs the installed
#    fwpush through a whole upgrade of qoxsim in its terminal (tmux), inside a network
#    namespace made with `ip netns add` (no user namespace: file capabilities only count
#    in the initial user namespace); the device is told to fetch from UDP port 69, which
#    the user could not bind without the capability;
# 5. dpkg --purge removes it and leaves none of its files behind.
# The namespace, the user (if made here) and the package are removed at the end, whatever
# happened. Exit 77 (skip) when not root or when dpkg, lintian, ip, runuser or tmux lack.
set -u
cmake=$1
release=$2
source=$3
user=fwpkgtest
ns=fwpkg-$$
package=fwtools
for tool in dpkg dpkg-deb lintian ip runuser tmux getcap useradd; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool missing; skipping" >&2; exit 77; }
done
[ "$(id -u)" = 0 ] || { echo "not root; skipping" >&2; exit 77; }
[ -f "$release/CMakeCache.txt" ] || { echo "no release build at $release; skipping" >&2; exit 77; }
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
  echo "$package is installed on this machine already; not touching it; skipping" >&2
  exit 77
fi

made_user=0 installed=0 made_ns=0
made_netns_dir=0
[ -d /etc/netns ] || made_netns_dir=1
work=$(mktemp -d)
cleanup() {
  [ $made_ns = 1 ] && { ip netns delete "$ns" 2>/dev/null; rm -rf "/etc/netns/$ns"; }
  [ $made_netns_dir = 1 ] && rmdir /etc/netns 2>/dev/null
  [ $installed = 1 ] && dpkg_locked --purge "$package" >/dev/null 2>&1
  [ $made_user = 1 ] && userdel "$user" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# dpkg_locked ARGS: dpkg, again while another dpkg or apt holds the lock (up to 5 minutes).
dpkg_locked() {
  i=0
  while :; do
    dpkg "$@" >"$work/dpkg.out" 2>&1 && { cat "$work/dpkg.out"; return 0; }
    if grep -qi "lock" "$work/dpkg.out" && [ $i -lt 150 ]; then
      sleep 2
      i=$((i + 1))
      continue
    fi
    cat "$work/dpkg.out" >&2
    return 1
  done
}

# 1. The package and what it holds.
"$cmake" --build "$release" --target package >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log" >&2; fail "cmake --build $release --target package failed"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$release/CMakeCache.txt")
deb=$(ls "$release"/${package}_${version}_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] && [ -f "$deb" ] || fail "no ${package}_${version}_*.deb in $release"
dpkg-deb -c "$deb" | awk '{ print $1 " " $2 " " $6 }' >"$work/contents"
for file in ./usr/bin/fwpush ./usr/bin/fwrescue ./usr/bin/qoxsim \
  ./usr/share/man/man1/fwpush.1.gz ./usr/share/man/man1/fwrescue.1.gz \
  ./usr/share/man/man1/qoxsim.1.gz ./usr/share/doc/fwtools/copyright \
  ./usr/share/doc/fwtools/changelog.gz; do
  grep -q " $file\$" "$work/contents" || fail "the package lacks $file"
done
grep -v ' root/root ' "$work/contents" && fail "files not owned by root/root"
dpkg-deb -f "$deb" Depends | grep -q 'libcap2-bin' || fail "Depends lacks libcap2-bin"
dpkg-deb -f "$deb" Depends | grep -q 'libncursesw6' || fail "Depends lacks libncursesw6 (shlibdeps)"
dpkg-deb -I "$deb" postinst | grep -q 'setcap cap_net_bind_service=ep' || fail "no setcap in postinst"
# The manual pages are the programs' own --help.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/fwpush.1.gz | gzip -dc |
  grep -q 'display this help and exit' || fail "fwpush.1 is not made from fwpush --help"

# 2. lintian: no errors (warnings are listed for the record).
# lintian ends non-zero on an error tag (and on a failure of its own).
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1
lintian_rc=$?
grep -v 'running with root privileges' "$work/lintian"
grep -q '^E: ' "$work/lintian" && fail "lintian reports errors"
[ $lintian_rc = 0 ] || fail "lintian ended with $lintian_rc"

# 3. Installed: the capability on the two programs and on nothing else.
dpkg_locked -i "$deb" >/dev/null || fail "dpkg -i failed"
installed=1
for program in fwpush fwrescue; do
  # "PATH cap_net_bind_service=ep" (older getcap: "PATH = cap_net_bind_service+ep")
  caps=$(getcap "/usr/bin/$program" | cut -d' ' -f2- | tr -d ' =+')
  [ "$caps" = "cap_net_bind_serviceep" ] ||
    fail "/usr/bin/$program has '$(getcap /usr/bin/$program)', not cap_net_bind_service=ep"
done
[ -z "$(getcap /usr/bin/qoxsim)" ] || fail "qoxsim got a capability: $(getcap /usr/bin/qoxsim)"
[ "$(stat -c %a /usr/bin/fwpush)" = 755 ] || fail "fwpush is mode $(stat -c %a /usr/bin/fwpush)"
/usr/bin/fwpush --version | head -1 | grep -qx "fwpush $version" || fail "fwpush --version: $(/usr/bin/fwpush --version)"

# 4. An ordinary user upgrades qoxsim with the installed fwpush.
if ! id "$user" >/dev/null 2>&1; then
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
    fail "cannot make the user $user"
  made_user=1
fi
ip netns add "$ns" || fail "ip netns add $ns failed"
made_ns=1
# ip netns exec binds /etc/netns/NAME/hosts over /etc/hosts inside.
mkdir -p "/etc/netns/$ns"
printf '127.0.0.1\tlocalhost %s\n' "$(hostname)" >"/etc/netns/$ns/hosts"
ip netns exec "$ns" ip link set lo up || fail "no loopback in the namespace"
# The user really is ordinary there: not root, no capability of its own, and UDP 69 is a
# privileged port in that namespace.
[ "$(ip netns exec "$ns" runuser -u "$user" -- id -u)" != 0 ] || fail "$user is root"
ip netns exec "$ns" runuser -u "$user" -- grep -q '^CapEff:[[:space:]]*0*$' /proc/self/status ||
  fail "$user has capabilities of its own"
[ "$(ip netns exec "$ns" cat /proc/sys/net/ipv4/ip_unprivileged_port_start)" -gt 69 ] ||
  fail "port 69 is not privileged in the namespace"
image=$work/image.bin
cp "$release/firmware/qox5102.bin" "$image" 2>/dev/null || fail "no generated image in $release"
chmod 755 "$work"
ip netns exec "$ns" env FW_RUN_AS="$user" sh "$source/tests/tty/fwpush_upgrade.sh" \
  /usr/bin/fwpush /usr/bin/qoxsim "$image" || fail "the user's upgrade with the installed fwpush failed"

# 5. Removed without leftovers.
dpkg_locked --purge "$package" >/dev/null || fail "dpkg --purge failed"
installed=0
dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" && fail "still installed"
for file in /usr/bin/fwpush /usr/bin/fwrescue /usr/bin/qoxsim /usr/share/doc/fwtools \
  /usr/share/man/man1/fwpush.1.gz; do
  [ -e "$file" ] && fail "$file is left after the purge"
done
echo "ok: $(basename "$deb") built, lintian without errors, installed, an ordinary user upgraded qoxsim through the capability, purged"
