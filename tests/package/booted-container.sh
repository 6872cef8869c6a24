#!/usr/bin/env bash
# The package as it ships, in a booted Debian 12: systemd as PID 1 in a container, the .deb installed with
# apt, then checked as its users meet it (tests/package/container/checks.sh), then every script of
# tests/package/in-container/ run inside as root. Needs root and systemd-nspawn.
#   [SORVANE_IN_CONTAINER=PATTERN] booted-container.sh DEB BUILD_BIN_DIR
# The Debian root is made with debootstrap once and kept in $SORVANE_CI_CACHE (default
# /var/cache/sorvane-ci), keyed by what is installed in it; each run boots a throw-away copy of it, so every
# run starts from the same clean system. A copy, not an overlay: on an overlay root /proc/PID/maps names the
# layer's file, which the helper's client check takes for another program than the one at /usr/bin.
set -euo pipefail
started=$SECONDS
fail() { echo "booted-container: FAILED: $*" >&2; exit 1; }
phase() { echo "booted-container: [$((SECONDS - started)) s] $*"; }

[ $# -eq 2 ] || fail "usage: booted-container.sh DEB BUILD_BIN_DIR"
deb="$(realpath "$1")" bin="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
[ -f "$deb" ] || fail "no package at $1"
[ -d "$bin" ] || fail "no build folder at $2"
[ "$(id -u)" -eq 0 ] || fail "needs root: it boots a container"
for tool in systemd-nspawn debootstrap nsenter flock; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/bootstrap installs it)"
done

suite=bookworm mirror=http://deb.debian.org/debian
# What the checks and the in-container scripts need beside the package: systemd with logind for a login
# session, the system bus, polkit with pkexec and pkttyagent, packagekitd, an X server with a pointer to
# click with, and the accessibility bus through which the checks read the program's window.
base=(systemd systemd-sysv libpam-systemd dbus dbus-user-session polkitd pkexec packagekit procps
      xvfb xauth xdotool at-spi2-core python3 python3-gi gir1.2-atspi-2.0)
depends="$(dpkg-deb -f "$deb" Depends)"
cache="${SORVANE_CI_CACHE:-/var/cache/sorvane-ci}"
# Two roots: the system with what the checks need, which changes seldom, and a copy of it with the
# package's dependencies too, made again whenever they change. Each is named by a digest of what is in it.
base_key="$(echo "$suite $mirror ${base[*]}" | sha256sum | cut -c1-16)"
base_root="$cache/base-$base_key"
key="$(printf '%s\n%s\n' "$base_key" "$depends" | sha256sum | cut -c1-16)"
root="$cache/root-$key"

work="$(mktemp -d)"
nspawn=""
cleanup() {
  if [ -n "$nspawn" ] && kill -0 "$nspawn" 2>/dev/null; then
    kill -TERM "$nspawn" 2>/dev/null || true # nspawn asks the container's systemd to power off
    for _ in $(seq 60); do kill -0 "$nspawn" 2>/dev/null || break; sleep 1; done
    kill -KILL "$nspawn" 2>/dev/null || true
    wait "$nspawn" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM

# apt-get in the root being made, its services kept from starting.
in_root() {
  chroot "$1" env DEBIAN_FRONTEND=noninteractive "${@:2}" >>"$work/packages.log" 2>&1 ||
    { tail -n 30 "$work/packages.log" >&2; fail "in the new root: ${*:2}"; }
}
no_services() {
  printf '#!/bin/sh\nexit 101\n' >"$1/usr/sbin/policy-rc.d"
  chmod 755 "$1/usr/sbin/policy-rc.d"
}

# The roots, made once; a half-made one never takes a finished one's name, and the ones no longer named
# go.
mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9
if [ ! -x "$base_root/usr/lib/systemd/systemd" ]; then
  phase "making the Debian $suite system in $base_root"
  rm -rf "$base_root.partial"
  debootstrap --variant=minbase "$suite" "$base_root.partial" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; fail "debootstrap could not make the root"; }
  no_services "$base_root.partial"
  in_root "$base_root.partial" apt-get update
  in_root "$base_root.partial" apt-get install -y --no-install-recommends "${base[@]}"
  in_root "$base_root.partial" apt-get clean
  echo sorvane-ci >"$base_root.partial/etc/hostname"
  mv "$base_root.partial" "$base_root"
fi
if [ ! -x "$root/usr/lib/systemd/systemd" ]; then
  phase "adding the package's dependencies in $root"
  rm -rf "$root.partial"
  cp -a --reflink=auto "$base_root" "$root.partial"
  in_root "$root.partial" apt-get satisfy -y --no-install-recommends "$depends"
  in_root "$root.partial" apt-get clean
  rm -f "$root.partial/usr/sbin/policy-rc.d"
  mv "$root.partial" "$root"
else
  phase "reusing $root"
fi
find "$cache" -mindepth 1 -maxdepth 1 \( -name 'base-*' -o -name 'root-*' \) \
  ! -path "$base_root" ! -path "$root" -exec rm -rf {} +
flock -u 9

mkdir -p "$work/deb"
cp "$deb" "$work/deb/"

machine="sorvane-ci-$$"
phase "booting $machine"
# This machine's cgroup tree is the hybrid one and no systemd manages it; the container's systemd gets a
# cgroup v2 tree of its own.
# No machined here either: nothing registers the machine or makes a scope for it. A network of its own
# keeps its X server and buses apart from the machine's. The copy is made beside the cached root and
# removed when the container ends.
SYSTEMD_NSPAWN_UNIFIED_HIERARCHY=1 systemd-nspawn --quiet --boot --register=no --keep-unit \
  --directory="$root" --ephemeral --machine="$machine" --console=read-only --private-network \
  --bind-ro="$work/deb:/srv/sorvane-deb" --bind-ro="$here/container:/srv/sorvane-check" \
  --bind-ro="$here/in-container:/srv/sorvane-tests" --bind-ro="$bin:/srv/sorvane-bin" \
  >"$work/console.log" 2>&1 &
nspawn=$!

# The container's PID 1: the systemd whose parent is nspawn.
leader=""
for _ in $(seq 120); do
  kill -0 "$nspawn" 2>/dev/null || { cat "$work/console.log" >&2; fail "the container could not boot (above: nspawn's output)"; }
  for child in $(pgrep -P "$nspawn" || true); do
    [ "$(cat "/proc/$child/comm" 2>/dev/null)" = systemd ] && leader=$child
  done
  [ -n "$leader" ] && break
  sleep 0.5
done
[ -n "$leader" ] || { cat "$work/console.log" >&2; fail "no systemd came up in the container"; }
# A command in the container as its root, with none of this machine's environment.
inside() {
  nsenter --target "$leader" --mount --uts --ipc --net --pid --cgroup -- env -i HOME=/root LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
# Its manager's socket comes up a moment after it starts.
state=""
for _ in $(seq 120); do
  state="$(inside timeout 300 systemctl is-system-running --wait 2>&1 || true)"
  case "$state" in *"Failed to connect"* | *"No such file"*) sleep 0.5 ;; *) break ;; esac
done
case "$state" in
running | degraded) ;;
*) cat "$work/console.log" >&2; fail "the container's systemd did not finish booting: $state" ;;
esac
[ "$state" = running ] || inside systemctl --failed --no-legend >&2 || true
phase "booted ($state)"

inside /bin/bash /srv/sorvane-check/checks.sh "/srv/sorvane-deb/$(basename "$deb")" ||
  fail "the package's checks failed in the booted container"

# The other package tests' scripts, in name order, each within ten minutes; SORVANE_IN_CONTAINER (a name
# pattern) picks some of them while one is being mended.
while IFS= read -r name; do
  # shellcheck disable=SC2053
  [[ $name == ${SORVANE_IN_CONTAINER:-*} ]] || continue
  phase "in-container/$name"
  inside timeout 600 /bin/bash "/srv/sorvane-tests/$name" || fail "in-container/$name failed (status $?)"
done < <(find "$here/in-container" -maxdepth 1 -name '*.sh' -printf '%f\n' | LC_ALL=C sort)

phase "all passed in $((SECONDS - started)) s"
