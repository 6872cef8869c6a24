#!/usr/bin/env bash
# No user slows the installed helper for the others. While a user outside the administrators' group holds
# a million descriptors and an administrator's program keeps 100 connections with half a frame's length
# sent on each, another administrator's ping is answered within 2 s, and a removal of one rotated log is
# done (or refused with its reason) within the program's time-out, while a log that user keeps open for
# writing stays. Runs as root inside the booted test container after container/checks.sh, which leaves the
# package installed with its socket off, "admin" in the administrators' group and "guest" outside it; the
# build tree's programs are in /srv/sorvane-bin.
set -euo pipefail
. "$(dirname "$0")/lib/helper-client.sh"
rotated=/var/log/sorvane-ci-slow.log.1
written=/var/log/sorvane-ci-written.log.1
work="$(mktemp -d)"
chmod 755 "$work"
holders=()
cleanup() {
  # Each holder leads a process group of its own, its forks included.
  for pid in "${holders[@]}"; do kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true; done
  for pid in "${holders[@]}"; do wait "$pid" 2>/dev/null || true; done
  put_back
  userdel --remove admin2 >/dev/null 2>&1 || true
  rm -rf "$work" "$rotated" "$written"
}
trap cleanup EXIT
row() { printf 'helper-slowness.sh: | %-58s | %s\n' "$1" "$2"; }
id guest >/dev/null 2>&1 && id admin >/dev/null 2>&1 || fail "container/checks.sh made no admin and guest"
# A holder as a user, killed by its own pid when the script ends.
hold_as() {
  start_as "$@"
  holders+=("$started")
}
useradd --create-home --groups sudo --shell /bin/bash admin2
stand_in
since="$(date '+%Y-%m-%d %H:%M:%S')"
helper_log() { journalctl --no-pager -q -o cat -u sorvane-helper.service --since "$since"; }

# Two logs the user outside the group owns: one rotated and left alone, one it keeps writing. A lease on
# a file root does not own needs the unit's CAP_LEASE.
printf 'Dec 18 01:00:00 sorvane-ci app[1]: rotated\n' >"$rotated"
printf 'Dec 18 01:00:00 sorvane-ci app[1]: still written\n' >"$written"
chown guest:guest "$rotated" "$written"

# A million descriptors: as many processes as this machine's per-process limit needs, each holding copies
# of one descriptor up to that limit, and one of them the log open for writing.
cat >"$work/hold.py" <<'EOF'
import os, resource, sys, time
os.setpgrp()
total, written = int(sys.argv[1]), sys.argv[2]
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
log = os.open(written, os.O_WRONLY | os.O_APPEND)
base = os.open("/dev/null", os.O_RDONLY)
per = min(hard, 1 << 20) - 16
for _ in range(per - 3):
    os.dup(base)
processes = -(-total // per)
for _ in range(processes - 1):
    if os.fork() == 0:
        break
else:
    print(f"{processes} {processes * per}", flush=True)
while True:
    time.sleep(60)
EOF
hold_as guest python3 "$work/hold.py" 1000000 "$written" >"$work/held" 2>"$work/hold.err"
within 120 grep -q . "$work/held" || { cat "$work/hold.err" >&2; fail "the descriptors were never held"; }
read -r processes held <"$work/held"
[ "$held" -ge 1000000 ] || fail "only $held descriptors held"
row "guest (not an administrator) holds descriptors" "$held in $processes processes"

# 100 connections of an administrator's program with 2 of 4 length bytes sent on each, each opened again
# as soon as the helper lets it go.
hold_as admin /usr/bin/Sorvane halfsent "$socket" 100 600000 >"$work/halfsent.out" 2>&1
within 60 bash -c "journalctl --no-pager -q -o cat -u sorvane-helper.service --since '$since' |
  grep 'connections open already' >/dev/null" || { helper_log >&2; fail "the 100 half-sent frames never reached the helper"; }
row "admin keeps 100 connections with half a frame sent" "the ones past 16 answered at once"

ping='{"version":2,"request":{"ping":{}}}'
as admin2 /usr/bin/Sorvane timed "$socket" "$ping" >"$work/ping" 2>&1 || true
took="$(head -n 1 "$work/ping")"
reply="$(tail -n +2 "$work/ping")"
grep -q '"pong"' <<<"$reply" || { helper_log >&2; fail "admin2's ping was not answered: $(cat "$work/ping")"; }
[ "$took" -le 2000 ] || fail "admin2's ping took $took ms"
row "admin2's ping" "answered in $took ms (at most 2000)"

# The program gives a removal 600 s.
removal='{"version":2,"request":{"removeItems":{"paths":["'$rotated'","'$written'"],"dryRun":false}}}'
/usr/bin/Sorvane timed "$socket" "$removal" >"$work/removal" 2>&1 || true
took="$(head -n 1 "$work/removal")"
reply="$(tail -n +2 "$work/removal")"
[ -n "$reply" ] && [ "$took" -le 600000 ] || { helper_log >&2; fail "the removal was not answered in time: $(cat "$work/removal")"; }
outcome="$(python3 - "$reply" "$rotated" "$written" <<'EOF'
import json, os, sys
reply, rotated, written = json.loads(sys.argv[1]), sys.argv[2], sys.argv[3]
if "items" not in reply:
    # A refusal says why, and nothing went.
    failure = reply["failure"]["_0"]
    text = next(iter(failure.values())).get("_0", "")
    assert text and os.path.exists(rotated) and os.path.exists(written), reply
    print(f"refused: {text}")
    sys.exit(0)
first, second = reply["items"]["_0"]
assert first["path"] == rotated and first["removed"] and not os.path.exists(rotated), first
assert second["path"] == written and not second["removed"] and second.get("reason") == "inUse", second
assert os.path.exists(written)
print("removed; the log guest writes kept (inUse)")
EOF
)" || { helper_log >&2; fail "the removal's answer: $reply"; }
row "root's removal of two logs of guest's, one written" "$outcome, in $took ms (at most 600000)"
echo "helper-slowness.sh: ok"
