#!/usr/bin/env bash
# Every file an approved removal takes is in the journal by the path the helper acted on, written before it
# goes: for a path spelled with padding, and for a removal cut short by kill -9. Runs as root inside the
# booted test container after container/checks.sh (the package installed, its socket off, the
# administrator "admin"); the build tree's programs are in /srv/sorvane-bin.
set -euo pipefail
. "$(dirname "$0")/lib/helper-client.sh"
helper=sorvane-helper.service
rule=/etc/polkit-1/rules.d/10-sorvane-ci-journal.rules
prefix=sorvane-ci-journal
aside=/var/log/.sorvane-helper-removing
work="$(mktemp -d)"
chmod 755 "$work"
cleanup() {
  put_back
  rm -f "$rule"
  find /var/log -maxdepth 2 -name "*$prefix-*" -delete 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
main_pid() { systemctl show -p MainPID --value "$helper"; }
helper_up() { [ "$(main_pid)" != 0 ]; }
since="$(date +%s)"
said() {
  journalctl --sync
  journalctl -q -t SorvaneHelper --since "@$since" -o cat
}

# The test client stands in for the installed program; polkit approves the administrator's removals.
stand_in
cat >"$rule" <<'RULE'
polkit.addRule(function (action, subject) {
  if (action.id == "com.sorvane.Sorvane.helper.remove-system-files" && subject.user == "admin")
    return polkit.Result.YES;
});
RULE
# A removal request of the paths given one a line on standard input, in a file the administrator reads.
request() {
  python3 -c 'import json, sys
paths = sys.stdin.read().splitlines()
print(json.dumps({"version": 2, "request": {"removeItems": {"paths": paths, "dryRun": False}}}))' >"$1"
  chmod 644 "$1"
}
# polkitd reads a new rule when it sees it.
sleep 2

# A rotated log spelled "/var" + 212,900 slashes + "/log/NAME": the journal names the file as it is.
padded=/var/log/$prefix-padded.log.1
printf 'Dec 18 01:00:00 sorvane-ci sshd[1]: closed\n' >"$padded"
python3 -c 'import sys; print("/var" + "/" * 212900 + "/log/" + sys.argv[1])' "$(basename "$padded")" |
  request "$work/padded.json"
as admin /usr/bin/Sorvane file "$socket" "$work/padded.json" >"$work/padded.reply" 2>&1 || true
grep -qF '"removed":true' "$work/padded.reply" || fail "the padded removal was not done: $(head -c 300 "$work/padded.reply")"
[ ! -e "$padded" ] || fail "$padded is still there"
said >"$work/journal"
grep -qE "^uid [0-9]+ pid [0-9]+: removeItems about to remove $padded\$" "$work/journal" ||
  fail "no line before $padded went: $(tail -n 5 "$work/journal")"
grep -qE "^uid [0-9]+ pid [0-9]+: removeItems removed $padded \([0-9]+ bytes\)\$" "$work/journal" ||
  fail "no line after $padded went: $(tail -n 5 "$work/journal")"
! grep -q '//' "$work/journal" || fail "a line carries the client's spelling"
echo "helper-journal.sh: the padded path's lines name $padded"

# 10,000 rotated logs in one approved removal, the helper killed once the first has gone: every file that
# went (neither in the log folder nor set aside for the next start to put back) is named in the journal.
count=10000
for i in $(seq -w 1 "$count"); do : >"/var/log/$prefix-$i.log.1"; done
first=/var/log/$prefix-$(printf "%0${#count}d" 1).log.1
for i in $(seq -w 1 "$count"); do echo "/var/log/$prefix-$i.log.1"; done | request "$work/many.json"
systemctl stop "$helper"
start_as admin /usr/bin/Sorvane file "$socket" "$work/many.json" >"$work/many.reply" 2>&1
subject=$started
within 60 helper_up || fail "the helper did not start"
pid="$(main_pid)"
deadline=$((SECONDS + 120))
while [ -e "$first" ]; do [ $SECONDS -lt $deadline ] || fail "nothing was removed: $(cat "$work/many.reply")"; done
kill -9 "$pid"
wait "$subject" || true
for i in $(seq -w 1 "$count"); do
  name=$prefix-$i.log.1
  [ -e "/var/log/$name" ] || compgen -G "$aside/*-$name" >/dev/null || echo "/var/log/$name"
done | sort >"$work/gone"
gone=$(wc -l <"$work/gone")
[ "$gone" -gt 0 ] || fail "no file went"
said | sed -n "s/^uid [0-9]* pid [0-9]*: removeItems about to remove \(\/var\/log\/$prefix-[0-9]*\.log\.1\)\$/\1/p" |
  sort -u >"$work/announced"
unnamed=$(comm -23 "$work/gone" "$work/announced" | wc -l)
[ "$unnamed" -eq 0 ] || fail "$unnamed of the $gone files that went are not in the journal, such as $(comm -23 "$work/gone" "$work/announced" | sed -n 1,3p | tr '\n' ' ')"
[ "$gone" -lt "$count" ] || echo "helper-journal.sh: note: the removal ended before the kill"
echo "helper-journal.sh: killed mid-removal, $gone of $count files went and the journal names each"

# Refusals and dry runs past 20 a minute are held back; the helper says how many before it ends idle. A
# connection that sends nothing is named by its user and process when it is let go.
systemctl stop "$helper"
since="$(date +%s)"
start_as admin /usr/bin/Sorvane silent "$socket" 6000
silent=$started
echo "$padded" | request "$work/dry.json"
sed -i 's/"dryRun": false/"dryRun": true/' "$work/dry.json"
for _ in $(seq 25); do as admin /usr/bin/Sorvane file "$socket" "$work/dry.json" >/dev/null 2>&1 || true; done
wait "$silent" || true
helper_down() { [ "$(main_pid)" = 0 ]; }
within 150 helper_down || fail "the helper did not end when idle"
said >"$work/journal"
grep -qxF "5 similar lines not logged" "$work/journal" ||
  fail "the held-back dry runs were not counted before the helper ended: $(tail -n 3 "$work/journal")"
grep -qE "^uid $(id -u admin) pid $silent: request not served: " "$work/journal" ||
  fail "the silent connection's line names no user and process: $(grep 'not served' "$work/journal" || true)"
echo "helper-journal.sh: the held-back count and the silent client's name are in the journal"
echo "helper-journal.sh: ok"
