#!/usr/bin/env bash
# Units that work, written as administrators write them, are listed as working by the startup list and
# refused by the installed helper, dry run or not, and stay with their links. Runs as root inside the
# booted test container after container/checks.sh, which leaves the package installed with its socket off
# and the administrator "admin"; the build tree's programs are in /srv/sorvane-bin.
set -euo pipefail
. "$(dirname "$0")/lib/helper-client.sh"
bin=${SORVANE_BIN:-/srv/sorvane-bin}
listing=$bin/StartupListing
units=/etc/systemd/system
wants=$units/multi-user.target.wants
work="$(mktemp -d)"
chmod 755 "$work"
names=(sorvane-ci-continued.service sorvane-ci-sections.service sorvane-ci-stop-only.service)
cleanup() {
  for name in "${names[@]}"; do
    systemctl stop "$name" >/dev/null 2>&1 || true
    rm -f "$units/$name" "$wants/$name"
  done
  systemctl daemon-reload || true
  put_back
  rm -rf "$work"
}
trap cleanup EXIT
[ -x "$listing" ] || fail "no $listing: build the StartupListing target"

# The program on a continued line; the command in a second [Service] section; a oneshot that only has
# something to do when it stops.
printf '%s\n' '[Unit]' 'Description=Continued command' '[Service]' 'ExecStart=\' '    /usr/bin/sleep infinity' \
  '[Install]' 'WantedBy=multi-user.target' >"$units/${names[0]}"
printf '%s\n' '[Unit]' 'Description=Two service sections' '[Service]' 'Type=simple' '[Install]' \
  'WantedBy=multi-user.target' '[Service]' 'ExecStart=/usr/bin/sleep infinity' >"$units/${names[1]}"
printf '%s\n' '[Unit]' 'Description=Stop command only' '[Service]' 'Type=oneshot' 'RemainAfterExit=yes' \
  'ExecStop=/usr/bin/true' '[Install]' 'WantedBy=multi-user.target' >"$units/${names[2]}"
systemctl daemon-reload
for name in "${names[@]}"; do
  systemctl enable "$name" >/dev/null 2>&1 || fail "systemctl could not enable $name"
  systemctl start "$name" || fail "$name does not start"
  systemctl is-active -q "$name" || fail "$name is not active"
  [ -L "$wants/$name" ] || fail "enabling $name made no link in $wants"
done
verified="$(systemd-analyze verify "${names[@]/#/$units/}" 2>&1)" || fail "systemd-analyze verify failed: $verified"
[ -z "$verified" ] || fail "systemd-analyze verify is not silent: $verified"

"$listing" >"$work/listing" 2>&1 || { cat "$work/listing" >&2; fail "the startup list could not be read"; }
for name in "${names[@]}"; do
  line="$(grep -P "\t$name\t" "$work/listing" || true)"
  [ -n "$line" ] || { cat "$work/listing" >&2; fail "$name is not in the startup list"; }
  [ "$(cut -f1 <<<"$line")" = ok ] || fail "the startup list shows $name as $(cut -f1 <<<"$line")"
done
echo "startup-units.sh: the startup list shows the three units as working"

# The test client stands in for the installed program, the only one the helper serves.
stand_in
for name in "${names[@]}"; do
  for path in "$units/$name" "$wants/$name"; do
    for dry in true false; do
      request='{"version":2,"request":{"removeLaunchItem":{"plistPath":"'$path'","dryRun":'$dry'}}}'
      reply="$(wrap="timeout 120" as admin /usr/bin/Sorvane bytes "$socket" "$request" 2>&1 || true)"
      grep -qF notAllowed <<<"$reply" && grep -qE 'its program still exists|it names no program' <<<"$reply" ||
        fail "the helper did not refuse $path (dry run: $dry): $reply"
    done
  done
  [ -f "$units/$name" ] && [ -L "$wants/$name" ] || fail "$name or its link went although it was refused"
  systemctl is-enabled -q "$name" || fail "$name is no longer enabled"
done
echo "startup-units.sh: ok"
