#!/usr/bin/env bash
# The uninstaller's package removal through the container's own packagekitd, with fixture packages made
# here: a row removes its own package and nothing else, not while a dependent dpkg left unpacked is there,
# not when its entry leads to another package by the time of the removal, and not while dpkg has work left
# unfinished; what dpkg records afterwards is what the removal reports. Runs as root inside the booted test
# container, with the build tree's programs in /srv/sorvane-bin.
set -euo pipefail
driver=${SORVANE_BIN:-/srv/sorvane-bin}/sorvane-package-removal
work="$(mktemp -d)"
entry=/usr/share/applications/tidyup-fixture.desktop
fixtures=(tidyup-fixture-plugins tidyup-fixture otherapp-fixture tidyup-bystander tidyup-watcher watched-fixture)
cleanup() {
  [ -z "${writer_open:-}" ] || exec 3>&-
  rm -f /etc/tidyup-bystander.fail /etc/tidyup-watcher.fail
  dpkg --purge "${fixtures[@]}" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "packages.sh: $*" >&2; exit 1; }
[ -x "$driver" ] || fail "no $driver: build the sorvane-package-removal target"

# package NAME DEPENDS: a package of the files staged under $work/NAME.
package() {
  local name=$1 depends=$2 tree="$work/$1"
  mkdir -p "$tree/DEBIAN"
  {
    echo "Package: $name"
    echo "Version: 1.0"
    echo "Architecture: all"
    echo "Maintainer: Sorvane tests <tests@sorvane.invalid>"
    echo "Priority: optional"
    echo "Section: misc"
    [ -z "$depends" ] || echo "Depends: $depends"
    echo "Description: fixture of the uninstaller's package tests"
  } >"$tree/DEBIAN/control"
  dpkg-deb --root-owner-group --build "$tree" "$work/$name.deb" >/dev/null
}
# maintainer_script NAME SCRIPT BODY: a maintainer script of the package staged under $work/NAME.
maintainer_script() {
  mkdir -p "$work/$1/DEBIAN"
  printf '#!/bin/sh\n%s\n' "$3" >"$work/$1/DEBIAN/$2"
  chmod 755 "$work/$1/DEBIAN/$2"
}
program() { # program NAME PATH
  mkdir -p "$(dirname "$work/$1$2")"
  printf '#!/bin/sh\nexit 0\n' >"$work/$1$2"
  chmod 755 "$work/$1$2"
}
desktop_entry() { # desktop_entry NAME PATH TITLE PROGRAM
  mkdir -p "$(dirname "$work/$1$2")"
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\n' "$3" "$4" >"$work/$1$2"
}

# The application's entry is a link into its own folder, as some packages ship theirs.
program tidyup-fixture /usr/bin/tidyup
desktop_entry tidyup-fixture /usr/share/tidyup/tidyup.desktop "Tidy Up" /usr/bin/tidyup
mkdir -p "$work/tidyup-fixture/usr/share/applications"
ln -s ../tidyup/tidyup.desktop "$work/tidyup-fixture$entry"
package tidyup-fixture ""
mkdir -p "$work/tidyup-fixture-plugins/usr/share/tidyup-plugins"
echo "plug-ins" >"$work/tidyup-fixture-plugins/usr/share/tidyup-plugins/README"
package tidyup-fixture-plugins "tidyup-fixture"
program otherapp-fixture /usr/bin/otherapp
desktop_entry otherapp-fixture /usr/share/applications/otherapp-fixture.desktop "Other App" /usr/bin/otherapp
package otherapp-fixture ""

dpkg -i "$work/tidyup-fixture.deb" "$work/otherapp-fixture.deb" >/dev/null
dpkg --unpack "$work/tidyup-fixture-plugins.deb" >/dev/null
state() { dpkg-query -W -f '${db:Status-Status}' "$1" 2>/dev/null || echo not-installed; }
states() { dpkg-query -W -f '${Package} ${db:Status-Status}\n' | sort; }
[ "$(state tidyup-fixture-plugins)" = unpacked ] || fail "the dependent is $(state tidyup-fixture-plugins), not unpacked"

# A dependent that is only unpacked holds the package in the listing, and PackageKit's own removal, asked
# directly, is refused for it: its simulation would take the dependent along.
listing="$("$driver" list)"
row="$(grep -P "^tidyup-fixture\t" <<<"$listing")" || fail "no row for tidyup-fixture in: $listing"
[ "$row" = "$(printf 'tidyup-fixture\tneeded-by\ttidyup-fixture-plugins\t%s' "$entry")" ] ||
  fail "the row is not held by its unpacked dependent: $row"
before="$(states)"
status=0
said="$("$driver" remove tidyup-fixture)" || status=$?
[ "$status" = 1 ] || fail "PackageKit's removal was not refused ($status): $said"
[[ "$said" == "refused needed-by tidyup-fixture-plugins"* ]] || fail "refused without the dependent's name: $said"
[ "$(states)" = "$before" ] || fail "a refused removal changed packages: $(diff <(echo "$before") <(states))"
status=0
said="$("$driver" uninstall tidyup-fixture)" || status=$?
[ "$status" = 1 ] && [[ "$said" == "held needed-by tidyup-fixture-plugins"* ]] ||
  fail "the uninstaller did not keep the held package ($status): $said"
[ "$(states)" = "$before" ] || fail "a held row changed packages"

dpkg --purge tidyup-fixture-plugins >/dev/null

# The entry, listed as tidyup-fixture's, leads to otherapp's program by the time of the removal: the row
# stays, and no package goes.
mkfifo "$work/go"
"$driver" uninstall tidyup-fixture --pause <"$work/go" >"$work/out" 2>&1 &
pid=$!
exec 3>"$work/go"
writer_open=1
for _ in $(seq 1200); do
  grep -q '^listed ' "$work/out" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
grep -qxF "listed $entry tidyup-fixture" "$work/out" || fail "not listed as tidyup-fixture's: $(cat "$work/out")"
before="$(states)"
ln -sfn /usr/bin/otherapp "$entry"
echo go >&3
exec 3>&-
writer_open=
status=0
wait "$pid" || status=$?
said="$(cat "$work/out")"
[ "$status" = 1 ] && grep -qxF "skipped $entry changed" <<<"$said" ||
  fail "a re-pointed entry was not reported changed ($status): $said"
[ "$(states)" = "$before" ] || fail "a re-pointed entry changed packages: $(diff <(echo "$before") <(states))"
ln -sfn ../tidyup/tidyup.desktop "$entry"

# Free now, the row goes, and with it exactly its own package.
said="$("$driver" uninstall tidyup-fixture)" || fail "the free package was not removed: $said"
grep -qx "removed 1" <<<"$said" || fail "unexpected report: $said"
after="$(states)"
[ "$(state tidyup-fixture)" != installed ] || fail "tidyup-fixture is still installed"
[ "$(state otherapp-fixture)" = installed ] || fail "otherapp-fixture is $(state otherapp-fixture)"
changed="$(diff <(grep -v '^tidyup-fixture ' <<<"$before") <(grep -v '^tidyup-fixture ' <<<"$after") || true)"
[ -z "$changed" ] || fail "more than tidyup-fixture changed: $changed"
# A bystander whose configuration fails stays half-configured, and any removal's run would take it up
# again: no removal starts, the row names what to finish, and nothing changes.
maintainer_script tidyup-bystander postinst \
  'if [ "$1" = configure ] && [ -e /etc/tidyup-bystander.fail ]; then echo "not configured today" >&2; exit 1; fi'
package tidyup-bystander ""
touch /etc/tidyup-bystander.fail
dpkg -i "$work/tidyup-bystander.deb" >/dev/null 2>&1 && fail "the bystander's configuration did not fail"
[ "$(state tidyup-bystander)" = half-configured ] || fail "the bystander is $(state tidyup-bystander)"
before="$(states)"
status=0
said="$("$driver" uninstall otherapp-fixture)" || status=$?
[ "$status" = 1 ] && grep -qxF "skipped /usr/share/applications/otherapp-fixture.desktop unfinished" <<<"$said" &&
  grep -qx "removed 0" <<<"$said" || fail "a removal started beside the half-configured bystander ($status): $said"
[ "$(states)" = "$before" ] || fail "a refused removal changed packages: $(diff <(echo "$before") <(states))"

# Finished as the row says, the same removal goes, and only it.
rm /etc/tidyup-bystander.fail
dpkg --configure -a >/dev/null
[ "$(state tidyup-bystander)" = installed ] || fail "the bystander is $(state tidyup-bystander) after dpkg --configure -a"
before="$(states)"
said="$("$driver" uninstall otherapp-fixture)" || fail "the removal failed once dpkg's work was done: $said"
grep -qx "removed 1" <<<"$said" || fail "unexpected report: $said"
[ "$(state otherapp-fixture)" != installed ] || fail "otherapp-fixture is still installed"
changed="$(diff <(grep -v '^otherapp-fixture ' <<<"$before") <(grep -v '^otherapp-fixture ' <<<"$(states)") || true)"
[ -z "$changed" ] || fail "more than otherapp-fixture changed: $changed"

# A removal whose run then fails on another package's trigger: dpkg no longer has the package, so it was
# removed, whatever the package manager answered; the watcher's unfinished trigger holds the next removal.
mkdir -p "$work/tidyup-watcher/DEBIAN"
echo "interest-noawait /usr/share/watched-fixture" >"$work/tidyup-watcher/DEBIAN/triggers"
maintainer_script tidyup-watcher postinst \
  'if [ "$1" = triggered ] && [ -e /etc/tidyup-watcher.fail ]; then echo "trigger failed" >&2; exit 1; fi'
package tidyup-watcher ""
program watched-fixture /usr/bin/watched
desktop_entry watched-fixture /usr/share/applications/watched-fixture.desktop "Watched" /usr/bin/watched
mkdir -p "$work/watched-fixture/usr/share/watched-fixture"
echo "watched" >"$work/watched-fixture/usr/share/watched-fixture/data"
package watched-fixture ""
dpkg -i "$work/tidyup-watcher.deb" "$work/watched-fixture.deb" "$work/otherapp-fixture.deb" >/dev/null
dpkg --configure -a >/dev/null
touch /etc/tidyup-watcher.fail
said="$("$driver" uninstall watched-fixture 2>"$work/err")" || fail "a removal dpkg made was not reported: $said $(cat "$work/err")"
grep -qx "removed 1" <<<"$said" || fail "unexpected report: $said"
[ "$(state watched-fixture)" != installed ] || fail "watched-fixture is still installed"
answer="$(cat "$work/err")"
echo "packages.sh: on a failing trigger the package manager's answer ${answer:-agreed with dpkg}; the watcher is $(state tidyup-watcher)"
if [ "$(state tidyup-watcher)" != installed ]; then
  status=0
  said="$("$driver" uninstall otherapp-fixture)" || status=$?
  [ "$status" = 1 ] && grep -q " unfinished$" <<<"$said" || fail "a removal started beside the watcher's trigger: $said"
fi
rm /etc/tidyup-watcher.fail
dpkg --configure -a >/dev/null
echo "packages.sh: ok"
