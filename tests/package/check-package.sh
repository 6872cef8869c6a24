#!/usr/bin/env bash
# Installs the built programs into a temporary prefix and builds the Debian package into a temporary
# folder, then checks that both hold what the units start and what the helper admits, that lintian finds
# nothing wrong with the package, and that the helper's service is confined.
#   check-package.sh BUILD_DIR APP_PATH HELPER_PATH
set -euo pipefail
build="$(cd "$1" && pwd)" app=$2 helper=$3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

# Installed into a temporary prefix, the layout is the package's under that prefix.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/Sorvane libexec/sorvane/SorvaneHelper lib/systemd/system/sorvane-helper.socket \
            lib/systemd/system/sorvane-helper.service share/polkit-1/actions/com.sorvane.Sorvane.helper.policy \
            share/applications/com.sorvane.Sorvane.desktop \
            share/icons/hicolor/scalable/apps/com.sorvane.Sorvane.svg \
            share/sorvane/SorvaneKit_Rules.bundle share/sorvane/SorvaneKit_Localization.bundle; do
  [ -e "$work/prefix/$file" ] || fail "cmake --install left out $file"
done
[ -x "$work/prefix/libexec/sorvane/SorvaneHelper" ] || fail "the helper is not executable"
[ ! -e "$work/prefix/share/sorvane/linux" ] || fail "the unit templates were installed as resources"

# The package, built where nothing else is touched.
(cd "$work" && cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >/dev/null) ||
  fail "cpack failed"
deb=("$work"/out/sorvane_*_amd64.deb)
[ -f "${deb[0]}" ] || fail "no sorvane_<version>_amd64.deb"
listing="$(dpkg-deb -c "${deb[0]}" | awk '{print $6}' | sed 's|^\.||')"
has() { grep -qxF "$1" <<<"$listing" || fail "the package lacks $1"; }
has "$app"
has "$helper"
has /usr/lib/systemd/system/sorvane-helper.socket
has /usr/lib/systemd/system/sorvane-helper.service
has /usr/share/polkit-1/actions/com.sorvane.Sorvane.helper.policy
has /usr/share/applications/com.sorvane.Sorvane.desktop
has /usr/share/doc/sorvane/copyright
has /usr/share/doc/sorvane/changelog.gz
has /usr/share/man/man1/Sorvane.1.gz
has /usr/libexec/sorvane/helper-socket

dpkg-deb -x "${deb[0]}" "$work/root"
# polkit quietly ignores a policy file that is not well-formed XML, and every action in it with the file.
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' \
  "$work/root/usr/share/polkit-1/actions/com.sorvane.Sorvane.helper.policy" ||
  fail "the polkit policy is not well-formed XML"
service="$work/root/usr/lib/systemd/system/sorvane-helper.service"
socket="$work/root/usr/lib/systemd/system/sorvane-helper.socket"
exec_start="$(sed -n 's/^ExecStart=//p' "$service")"
[ "$exec_start" = "$helper" ] || fail "ExecStart is $exec_start, the package holds $helper"
grep -qx "ProtectHome=read-only" "$service" || fail "the service hides the homes its re-index reads"
grep -qx "SocketMode=0660" "$socket" || fail "the socket is open to every user"
grep -q "^SocketGroup=." "$socket" || fail "the socket has no administrators' group"
# The helper admits the packaged program: its path is built into the helper.
grep -qaF "$app" "$work/root$helper" || fail "the helper does not admit $app"
# pkexec may run only the package's own switch for the application's actions, each verb pinned.
switch="$work/root/usr/libexec/sorvane/helper-socket"
[ -x "$switch" ] || fail "the socket switch is not executable"
! "$switch" start 2>/dev/null || fail "the socket switch takes more than enable and disable"
policy="$work/root/usr/share/polkit-1/actions/com.sorvane.Sorvane.helper.policy"
for verb in enable disable; do
  grep -A9 "<action id=\"com.sorvane.Sorvane.helper.$verb\">" "$policy" |
    grep -F '<annotate key="org.freedesktop.policykit.exec.argv1">'"$verb"'</annotate>' >/dev/null ||
    fail "the $verb action is not pinned to its verb"
done
! grep -qF '>/usr/bin/systemctl</annotate>' "$policy" || fail "the policy claims every pkexec systemctl"
# Removing system files asks every time; only a maintenance task's approval may be kept.
grep -A8 '<action id="com.sorvane.Sorvane.helper.remove-system-files">' "$policy" |
  grep -x '      <allow_active>auth_admin</allow_active>' >/dev/null || fail "removing system files does not ask every time"
! grep -A8 '<action id="com.sorvane.Sorvane.helper.remove-system-files">' "$policy" | grep '_keep' >/dev/null ||
  fail "removing system files keeps an approval"
# The peer check asks the kernel over netlink about the client's socket, in the host's network namespace.
grep -q '^RestrictAddressFamilies=.*AF_NETLINK' "$service" || fail "the service may not ask about its client's socket"
! grep -qx 'PrivateNetwork=yes' "$service" || fail "the peer check would ask in a network namespace of its own"
desktop="$work/root/usr/share/applications/com.sorvane.Sorvane.desktop"
desktop_exec="$(sed -n 's/^Exec=//p' "$desktop" | sed -n 1p)"
[ "${desktop_exec%% *}" = "$app" ] || fail "the desktop entry starts $desktop_exec"
grep -qxF "Exec=$app --uninstall %U" "$desktop" || fail "the desktop entry has no uninstall action"
depends="$(dpkg-deb -f "${deb[0]}" Depends)"
for package in qml6-module-qtquick-controls libqt6svg6 pkexec; do
  grep -qw -- "$package" <<<"$depends" || fail "the package does not depend on $package"
done
# Every QML module the program can load, the ones Qt's own dialogs load when they open included, comes with
# the package's dependencies.
python3 "$(dirname "$0")/qml-imports.py" "$(dirname "$0")/../.." "$depends" || fail "a QML module is not in Depends"
recommends="$(dpkg-deb -f "${deb[0]}" Recommends)"
grep -qw -- gnome-shell-extension-appindicator <<<"$recommends" ||
  fail "the package does not recommend the tray extension GNOME needs"

# Purging takes away the socket's link that switching the helper on made.
dpkg-deb -e "${deb[0]}" "$work/control"
[ -x "$work/control/postrm" ] || fail "the package has no postrm"
grep -qF "sockets.target.wants/sorvane-helper.socket" "$work/control/postrm" ||
  fail "the postrm leaves the socket's link behind"

# Every error and warning of lintian fails; its informational notes do not.
lintian --fail-on error,warning --tag-display-limit 0 "${deb[0]}" >"$work/lintian.txt" 2>&1 ||
  { cat "$work/lintian.txt" >&2; fail "lintian found errors or warnings"; }

# An exposure of 4.5 at most, as systemd rates a unit from its file alone.
systemd-analyze security --offline=true --threshold=45 "$service" >"$work/security.txt" 2>&1 ||
  { tail -n 3 "$work/security.txt" >&2; fail "the helper's service is exposed above 4.5"; }
echo "check-package: ok ($(grep -o 'Overall exposure level.*' "$work/security.txt"))"
