#!/usr/bin/env bash
# Inside the booted container, as root: the package installed with apt and met as its users meet it.
#   checks.sh DEB
# An administrator (group sudo, with a password) and a user who is none; the program runs as the
# administrator in a login session on an X server, is read over the accessibility bus and clicked with
# the X server's pointer (window.py); polkit's prompts are answered through pkttyagent (answer.py).
set -euo pipefail
deb=$1
here="$(cd "$(dirname "$0")" && pwd)"
started=$SECONDS
fail() { echo "checks: FAILED: $*" >&2; exit 1; }
phase() { echo "checks: [$((SECONDS - started)) s] $*"; }
# Waits up to $1 seconds for the command after it to succeed.
within() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.5
  done
}

password="Sorvane-admin-$RANDOM$RANDOM"
helper=sorvane-helper.service socket=sorvane-helper.socket
display=:7

phase "installing $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >/tmp/install.log 2>&1 ||
  { cat /tmp/install.log >&2; fail "apt-get could not install the package"; }
useradd --create-home --groups sudo --shell /bin/bash admin
echo "admin:$password" | chpasswd
useradd --create-home --shell /bin/bash guest
admin_uid="$(id -u admin)"
runtime="/run/user/$admin_uid"

admin=(setpriv --reuid=admin --regid=admin --init-groups env -i HOME=/home/admin USER=admin LOGNAME=admin
  PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
  DISPLAY="$display")
as_admin() { "${admin[@]}" "$@"; }
window() { as_admin python3 "$here/window.py" "$@"; }
# What the helper logged since mark_log.
all_helper_log() { journalctl --no-pager -o cat -u "$helper"; }
helper_log() { all_helper_log | tail -n +"$((mark + 1))"; }
mark_log() { mark="$(all_helper_log | wc -l)"; }
# grep reads to the end: an early exit would fail the writer with SIGPIPE under pipefail.
logged() { helper_log | grep -F -- "$1" >/dev/null; }
# For a failure: the helper's last words, whenever they were said.
helper_said() { journalctl --no-pager -o short-monotonic -u "$helper" -n 30 >&2; }

phase "the socket is off after install"
[ "$(systemctl is-enabled "$socket" || true)" = disabled ] || fail "the socket is enabled by installing"
! systemctl is-active -q "$socket" || fail "the socket listens after install"
[ ! -e /run/sorvane/helper.sock ] || fail "the helper's socket exists after install"

phase "switched on by an administrator's password through pkexec"
outcome="$(as_admin python3 "$here/answer.py" "password=$password" -- \
  pkexec /usr/libexec/sorvane/helper-socket enable)" || fail "pkexec helper-socket enable failed ($outcome)"
[ "$outcome" = complete ] || fail "the password prompt ended $outcome"
[ "$(systemctl is-enabled "$socket")" = enabled ] || fail "the socket is not enabled"
systemctl is-active -q "$socket" || fail "the socket does not listen"
[ "$(stat -c '%U:%G %a' /run/sorvane/helper.sock)" = "root:sudo 660" ] ||
  fail "the socket is $(stat -c '%U:%G %a' /run/sorvane/helper.sock), not the administrators' alone"

phase "a user outside the administrators' group is refused at the socket"
refusal="$(setpriv --reuid=guest --regid=guest --init-groups python3 -c '
import socket
try:
    socket.socket(socket.AF_UNIX).connect("/run/sorvane/helper.sock")
    print("connected")
except PermissionError:
    print("refused")' 2>&1)"
[ "$refusal" = refused ] || fail "a non-administrator's connection: $refusal"

# The X server and the program, each a service of the container's systemd; the program's in a login session
# of the administrator's (pam_systemd), so polkit sees a process of a logged-in user as its subject.
systemd-run --quiet --unit=ci-x --uid=admin -- /usr/bin/Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp
within 60 test -S "/tmp/.X11-unix/X${display#:}" || fail "the X server did not start"
app_runs=0
start_app() {
  app_runs=$((app_runs + 1))
  mark_log
  # "--panel" opens the menu-bar panel as a window of its own, beside the main window.
  systemd-run --quiet --unit="ci-app-$app_runs" --uid=admin -p PAMName=login \
    -E XDG_SESSION_CLASS=user -E XDG_SESSION_TYPE=x11 -E DISPLAY="$display" \
    -E QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 -E QT_FORCE_STDERR_LOGGING=1 -- /usr/bin/Sorvane --panel
  app_pid="$(systemctl show -p MainPID --value "ci-app-$app_runs")"
  # Once the drive is read, the helper's launch check is over and its alert, if any, is up.
  within 120 app_says "drive health log" || { app_said >&2; fail "the program did not read the drive's health"; }
  if app_says "the helper gave no drive health log"; then
    app_said >&2
    helper_said
    fail "the helper did not serve the program"
  fi
  app_said | grep -F "no drive health log:"
  window wait "Free Memory" >/dev/null || fail "the program's window cannot be read"
  window dialog no || fail "the program starts with an alert"
}
# The program's own log: the session it runs in, not its service, holds it.
app_said() { journalctl --no-pager -o cat _PID="$app_pid"; }
app_says() { app_said | grep -F -- "$1" >/dev/null; }
# The program notes each failed purge, with why, in its log.
failures() { app_said | grep -cF "memory purge:" || true; }
refusals() { app_said | grep -cF "memory purge: refused: notAuthorized" || true; }
refused_once_more() { [ "$(refusals)" -gt "$refusals_before" ]; }
stop_app() { systemctl stop "ci-app-$app_runs"; }

phase "the program starts without an alert and reads the drive's health through the helper"
start_app
[ -d "$runtime" ] || fail "the program runs in no login session"

# The kernel counts the times its caches were dropped; the purge really drops them, for the whole machine.
drops() { sed -n 's/^drop_pagecache //p' /proc/vmstat; }

# One press of Free Memory answered as HOW ("none": no agent at all); the agent's outcome is checked by
# the caller.
press_free_memory() {
  local how=$1
  mark_log
  refusals_before="$(refusals)" failures_before="$(failures)" drops_before="$(drops)"
  if [ "$how" != none ]; then
    # Started as a plain command, so that $! is the agent's own process.
    "${admin[@]}" python3 "$here/answer.py" "$how" --process "$app_pid" >/tmp/agent.out 2>/tmp/agent.err &
    agent=$!
    within 60 grep -qx ready /tmp/agent.out || { cat /tmp/agent.err >&2; fail "pkttyagent did not register"; }
  fi
  window click "Free Memory"
  if [ "$how" != none ]; then
    within 300 bash -c '[ "$(wc -l </tmp/agent.out)" -ge 2 ]' || { cat /tmp/agent.err >&2; fail "the agent never ended"; }
    agent_said="$(tail -n 1 /tmp/agent.out)"
  fi
}
# The agent stays until the helper has had polkit's answer.
stop_agent() {
  [ -z "${agent:-}" ] || { kill "$agent"; wait "$agent" || true; }
  agent=""
}

for how in wrong dismiss none; do
  phase "a change answered with '$how' is refused and changes nothing"
  press_free_memory "$how"
  case "$how" in
  wrong) [ "$agent_said" = failed ] || fail "a wrong password ended the prompt $agent_said" ;;
  dismiss) [ "$agent_said" = canceled ] || [ "$agent_said" = closed ] ||
    { cat /tmp/agent.err >&2; fail "a dismissed prompt ended $agent_said"; } ;;
  esac
  within 60 refused_once_more ||
    { app_said >&2; fail "the program was not told the approval was not given"; }
  window dialog yes 30 || fail "the window does not say so"
  within 30 logged "uid $admin_uid pid $app_pid: purgeMemory refused: not approved" ||
    { helper_said; fail "the refusal is not in the journal with the uid and pid"; }
  ! logged "ran purgeMemory" || fail "the purge ran without approval"
  [ "$(drops)" = "$drops_before" ] || fail "the caches were dropped without approval"
  window click OK
  window dialog no 30 || fail "the alert does not go"
  stop_agent
done

phase "a change approved after 20 s with the administrator's password is done and logged"
# Longer than the client's time-out for an answer: waiting for a person is not a failure.
press_free_memory "password=$password,after=20"
[ "$agent_said" = complete ] || fail "the right password ended the prompt $agent_said"
within 60 logged "uid $admin_uid pid $app_pid: ran purgeMemory, exit code 0" ||
  { helper_said; journalctl --no-pager -o cat -u polkit -n 5 >&2
    fail "the approved purge is not in the journal as done, with the uid and pid"; }
[ "$(drops)" -gt "$drops_before" ] || fail "the purge did not drop the caches"
window wait "Freed" 60 || fail "the window does not say what was freed"
[ "$(failures)" = "$failures_before" ] || { app_said >&2; fail "the program took the purge for a failure"; }
stop_agent
stop_app

phase "after kill -9 the next connection starts the helper again"
killed="$(systemctl show -p MainPID --value "$helper")"
if [ "$killed" = 0 ]; then
  # It ended when idle; a connection starts it.
  setpriv --reuid=admin --regid=admin --init-groups python3 -c '
import socket
socket.socket(socket.AF_UNIX).connect("/run/sorvane/helper.sock")' || true
  within 30 bash -c "[ \"\$(systemctl show -p MainPID --value $helper)\" != 0 ]" || fail "the helper did not start"
  killed="$(systemctl show -p MainPID --value "$helper")"
fi
kill -9 "$killed"
within 30 bash -c "! systemctl is-active -q $helper" || fail "the helper outlived kill -9"
systemctl is-active -q "$socket" || fail "the socket stopped listening when the helper was killed"
start_app
served="$(systemctl show -p MainPID --value "$helper")"
[ "$served" != 0 ] && [ "$served" != "$killed" ] || fail "no new helper served the program"
stop_app

phase "the live unit's exposure"
systemd-analyze security --no-pager "$helper" >/tmp/security.txt 2>&1 || true
exposure="$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' /tmp/security.txt)"
[ -n "$exposure" ] || { cat /tmp/security.txt >&2; fail "systemd-analyze gave no exposure"; }
awk -v e="$exposure" 'BEGIN { exit !(e <= 3.0) }' ||
  { cat /tmp/security.txt >&2; fail "the helper's exposure is $exposure, above 3.0"; }
echo "checks: exposure $exposure"

phase "purging leaves nothing"
systemctl stop ci-x
DEBIAN_FRONTEND=noninteractive apt-get purge -y sorvane >/tmp/purge.log 2>&1 ||
  { cat /tmp/purge.log >&2; fail "apt-get purge failed"; }
# Everything of the package's: its units and their links, its policy, programs, resources, documents and
# dpkg's own records, and the socket's folder. The administrator's home keeps what the program wrote there,
# as with any package.
left="$(find /etc /usr /var /run \( -path /var/log/journal -o -path /run/user \) -prune -o \
  -iname '*sorvane*' -print 2>/dev/null)"
[ -z "$left" ] || fail "purging left $left"
! systemctl is-active -q "$socket" || fail "the socket listens after purge"
[ "$(systemctl show -p LoadState --value "$socket")" = not-found ] || fail "systemd still knows the socket"
! dpkg -S sorvane >/dev/null 2>&1 || fail "dpkg still lists files of the package"

# The scripts of in-container/ run next, on the system as installing the package leaves it.
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >/tmp/install.log 2>&1 ||
  { cat /tmp/install.log >&2; fail "apt-get could not install the package again"; }
phase "passed"
