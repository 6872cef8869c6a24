#!/usr/bin/env bash
# Every page of the installed program, its sheets and dialogs, opened as a user opens them, with only the
# package's dependencies and this test's own tools installed: a QML module that is not installed or a type
# that fails to load is a control that does nothing, and fails here. Qt's own folder dialog is loaded only
# when it opens, so it is opened. Runs after ../container/checks.sh, which made the administrator "admin"
# and left the package installed.
set -euo pipefail
check=/srv/sorvane-check
started=$SECONDS
fail() { echo "every-view: FAILED: $*" >&2; exit 1; }
phase() { echo "every-view: [$((SECONDS - started)) s] $*"; }
within() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.5
  done
}

phase "no Qt or QML package beyond what the package depends on"
python3 - <<'PY' || fail "packages outside the package's dependencies could hide a missing one"
import subprocess
def names(field):
    return {alternative.strip().split(" ")[0].split(":")[0]
            for clause in field.split(",") for alternative in clause.split("|") if alternative.strip()}
def query(*arguments):
    return subprocess.run(["dpkg-query", *arguments], capture_output=True, text=True).stdout
reached, todo = set(), ["sorvane"]
while todo:
    package = todo.pop()
    if package in reached:
        continue
    reached.add(package)
    todo.extend(names(query("-W", "-f=${Depends},${Pre-Depends}", package)) - reached)
installed = query("-W", "-f=${db:Status-Abbrev} ${Package}\n").splitlines()
extra = sorted(line.split()[1] for line in installed
               if line.startswith("ii") and line.split()[1].startswith(("qml6-module-", "qt6-", "libqt6"))
               and line.split()[1] not in reached)
if extra:
    raise SystemExit("every-view: installed beside the package: " + " ".join(extra))
PY

admin_uid="$(id -u admin)"
runtime="/run/user/$admin_uid"
display=:8
as_admin() {
  setpriv --reuid=admin --regid=admin --init-groups env -i HOME=/home/admin USER=admin LOGNAME=admin \
    PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus" \
    DISPLAY="$display" "$@"
}
window() { as_admin python3 "$check/window.py" "$@"; }

# What the pages list: a large file, and a startup entry of the user's whose program is gone, which offers
# its removal.
as_admin mkdir -p /home/admin/Videos /home/admin/.config/autostart
as_admin fallocate -l 150M /home/admin/Videos/lecture.mkv
as_admin sh -c 'printf "[Desktop Entry]\nType=Application\nName=Notes Sync\nExec=/opt/notes-sync/gone\n" \
  >/home/admin/.config/autostart/notes-sync.desktop'

systemd-run --quiet --unit=every-view-x --uid=admin -- /usr/bin/Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp
within 60 test -S "/tmp/.X11-unix/X${display#:}" || fail "the X server did not start"
run_app() {
  systemd-run --quiet --unit="$1" --uid=admin -p PAMName=login -E XDG_SESSION_CLASS=user \
    -E XDG_SESSION_TYPE=x11 -E DISPLAY="$display" -E QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    -E QT_FORCE_STDERR_LOGGING=1 -- /usr/bin/Sorvane "${@:2}"
}
# A tray stands in for a desktop's panel, so that the menu-bar extra is made as on a desktop with one; it
# starts the administrator's session bus before the program asks it.
systemd-run --quiet --unit=every-view-tray --uid=admin -p PAMName=login -E XDG_SESSION_CLASS=user \
  -- /usr/bin/python3 "$check/tray-watcher.py"
tray_said() { journalctl --no-pager -o cat -u every-view-tray; }
within 60 bash -c 'journalctl --no-pager -o cat -u every-view-tray | grep -qx ready' ||
  { tray_said >&2; fail "the stand-in tray did not come up"; }
run_app every-view-app
app_pid="$(systemctl show -p MainPID --value every-view-app)"
app_said() { journalctl --no-pager -o cat _PID="$app_pid"; }
# What QML says when a module is not there or a type cannot be made of what is.
broken_qml() {
  app_said | grep -E 'is not installed|is not a type|Type [^ ]+ unavailable|plugin cannot be loaded|Cannot load library|module "[^"]+" plugin "[^"]+" not found|Component is not ready|failed to load component|QQmlApplicationEngine failed'
}
still_whole() {
  if broken_qml >&2; then fail "after $1, QML could not load what it needed (above)"; fi
  phase "$1: nothing missing"
}
# Opens a sheet or dialog by pressing NAME (with ROLE), waits for it and for SHOWN in it, then closes it
# with Escape.
open_and_close() {
  local what=$1 name=$2 role=$3 shown=$4
  window press "$name" "$role" || fail "$what: nothing to open it with"
  window dialog yes 30 || fail "$what did not open"
  window wait "$shown" 30 >/dev/null || fail "$what does not show $shown"
  still_whole "$what"
  as_admin xdotool key Escape
  window dialog no 30 || fail "$what does not close on Escape"
}

window wait "Home" 120 >/dev/null || { app_said >&2; fail "the program's window cannot be read"; }
still_whole "the checkup"

within 60 bash -c 'journalctl --no-pager -o cat -u every-view-tray | grep -q "^item "' ||
  { tray_said >&2; fail "the program made no menu-bar extra for the tray"; }
still_whole "the menu-bar extra"

phase "every page"
# Each area by its sidebar row, then each of its pages by its tab (the Privacy row comes before the tab of
# the same name, and opens that page).
window press "Space" || fail "no Space area"
for tab in "Junk" "Large Files" "Duplicate Files" "Similar Photos" "Space Map"; do
  window press "$tab" || fail "no $tab page"
  sleep 1
  still_whole "the $tab page"
done
window press "Speed" || fail "no Speed area"
for tab in "Memory" "Startup Items" "Tune-Up"; do
  window press "$tab" || fail "no $tab page"
  sleep 1
  still_whole "the $tab page"
done
window press "Apps" || fail "no Apps area"
for tab in "Uninstaller" "Extensions"; do
  window press "$tab" || fail "no $tab page"
  sleep 1
  still_whole "the $tab page"
done
window press "Privacy" || fail "no Privacy area"
for tab in "Privacy" "Breach Check"; do
  window press "$tab" || fail "no $tab page"
  sleep 1
  still_whole "the $tab page"
done
window press "Settings" || fail "no Settings"
sleep 1
still_whole "the settings"
window press "Home" || fail "no Home"
# Disk health opens from its card, which the checkup shows once a drive is read.
if window press 'Disk health.*' "" 30; then
  sleep 1
  still_whole "the disk health page"
else
  phase "no drive is read in this container, so no card opens the disk health page"
fi
window press "Home" || fail "no Home"
window press '.* (freed|moved to the Trash|in the Trash)' || fail "no month card to open the report with"
sleep 1
still_whole "the report"

phase "every sheet and dialog"
window press "Settings" || fail "no Settings"
open_and_close "the ignored items sheet" "Manage" "" "Ignored items"
open_and_close "the activity log sheet" "Show" "" "Activity log"

window press "Speed" || fail "no Speed area"
window press "Startup Items" || fail "no Startup Items page"
window wait "Notes Sync" 60 >/dev/null || fail "the startup entry is not listed"
open_and_close "the startup item's removal dialog" "Remove" "" "Remove"

window press "Space" || fail "no Space area"
window press "Large Files" || fail "no Large Files page"
window press "lecture.mkv" "" 120 || fail "the large file is not listed"
# The folder dialog Qt draws itself, loaded only now.
open_and_close "the folder dialog of Move…" "Move…" "" "Move Here"

phase "the menu-bar panel and its menu"
# Asked for the panel, a second start has the running program show its own.
run_app every-view-panel --panel
window wait "Free Memory" 60 >/dev/null || fail "the panel did not open"
still_whole "the panel"

systemctl stop every-view-app every-view-tray every-view-x
[ -s /home/admin/.config/autostart/notes-sync.desktop ] || fail "closing the dialog removed the entry"
phase "passed"
