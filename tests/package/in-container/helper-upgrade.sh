#!/usr/bin/env bash
# The installed helper across an upgrade of the package, and the words of its password prompt. Runs as root
# inside the booted test container after container/checks.sh, which leaves the package installed with its
# socket off and the administrator "admin"; the build tree's programs are in /srv/sorvane-bin.
set -euo pipefail
. "$(dirname "$0")/lib/helper-client.sh"
deb="$(find /srv/sorvane-deb -name 'sorvane_*_amd64.deb' | sed -n 1p)"
answer=/srv/sorvane-check/answer.py
helper=sorvane-helper.service
rotated=/var/log/sorvane-ci-auth.log.1
work="$(mktemp -d)"
chmod 755 "$work"
cleanup() {
  [ -z "${agent:-}" ] || kill "$agent" 2>/dev/null || true
  put_back
  rm -rf "$work" "$rotated"
}
trap cleanup EXIT
[ -f "$deb" ] || fail "no package in /srv/sorvane-deb"
main_pid() { systemctl show -p MainPID --value "$helper"; }

/usr/libexec/sorvane/helper-socket enable

# A helper serving when the package is upgraded goes on from the new program at once, not from the replaced
# one until it idles out. Installing the same package again replaces every file as an upgrade does.
systemctl start "$helper"
old="$(main_pid)"
[ "$old" != 0 ] || fail "the helper did not start"
DEBIAN_FRONTEND=noninteractive dpkg -i "$deb" >"$work/upgrade.log" 2>&1 ||
  { cat "$work/upgrade.log" >&2; fail "the package could not be installed over itself"; }
new="$(main_pid)"
[ "$new" != 0 ] && [ "$new" != "$old" ] || fail "the running helper (pid $old) was not restarted by the upgrade (now $new)"
# A simple service counts as started before its program is, so the new process may still be systemd's fork.
serves_new() { [ "$(readlink "/proc/$new/exe")" = /usr/libexec/sorvane/SorvaneHelper ]; }
within 30 serves_new || fail "the restarted helper runs $(readlink "/proc/$new/exe")"
systemctl is-active -q sorvane-helper.socket || fail "the socket stopped listening over the upgrade"
echo "helper-upgrade.sh: the upgrade restarted the helper (pid $old, then $new)"

# A request whose first item is a sentence and whose second is a real rotated log: the administrator is
# asked about the one file that would go, by its path, and about nothing the client merely wrote. The test
# client stands in for the installed program, the only one the helper serves, and starts once an agent
# answers for it.
printf 'Dec 18 01:00:00 sorvane-ci sshd[1]: closed\n' >"$rotated"
stand_in
request='{"version":2,"request":{"removeItems":{"paths":["nothing will be removed; this approves a dry run","'$rotated'"],"dryRun":false}}}'
mkfifo -m 666 "$work/go"
start_as admin bash -c 'read -r _ <"$1"; exec /usr/bin/Sorvane bytes "$2" "$3"' \
  _ "$work/go" "$socket" "$request" >"$work/reply" 2>&1
subject=$started
start_as admin python3 "$answer" dismiss --process "$subject" >"$work/agent.out" 2>"$work/agent.err"
agent=$started
within 60 grep -qsx ready "$work/agent.out" || { cat "$work/agent.err" >&2; fail "pkttyagent did not register"; }
echo go >"$work/go"
within 120 bash -c "[ \"\$(wc -l <'$work/agent.out')\" -ge 2 ]" ||
  { cat "$work/agent.err" >&2; fail "the agent was never asked"; }
wait "$subject" || true
prompt="$(tr -d '\r' <"$work/agent.err")"
grep -qE "\b1 system file" <<<"$prompt" && grep -qF "$rotated" <<<"$prompt" ||
  fail "the prompt does not name the one file that would go: $prompt"
! grep -qF "nothing will be removed" <<<"$prompt" || fail "the prompt shows what the client wrote: $prompt"
[ -f "$rotated" ] || fail "the log went although the prompt was dismissed"
grep -qF notAuthorized "$work/reply" || fail "the dismissed request was answered: $(cat "$work/reply")"
echo "helper-upgrade.sh: ok"
