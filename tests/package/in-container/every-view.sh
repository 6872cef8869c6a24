#!/usr/bin/env bash
# Every page of the installed program, its sheets, dialogs and menus, opened as a user opens them, with only
# the package's dependencies and this test's own tools installed: a QML module that is not installed or a
# type that fails to load is a control that does nothing, and fails here. Qt's own folder dialog is loaded
# only when it opens, so it is opened. Runs after ../container/checks.sh, which made the administrator
# "admin" and left the package installed.
set -euo pipefail
check=/srv/sorvane-check
started=$SECONDS
# Whatever failed, a module or type QML could not load is named first: it is what this test looks for.
fail() {
  if [ -n "${app_pid:-}" ] && broken_qml >&2; then
    echo "every-view: QML could not load what it needed (above)" >&2
  fi
  echo "every-view: FAILED: $*" >&2
  exit 1
}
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
    return subprocess.run(["dpkg-query", *arguments], capture_output=True, text=True, check=True).stdout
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
home=/home/admin
as_admin() {
  setpriv --reuid=admin --regid=admin --init-groups env -i HOME="$home" USER=admin LOGNAME=admin \
    PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus" \
    DISPLAY="$display" "$@"
}
window() { as_admin python3 "$check/window.py" "$@"; }

# A home as the pages find one: a large film, an old project, two copies of a download, two photographs a
# pixel apart, an application's cache, a program kept in the home with its menu entry, and a startup entry
# whose program is gone.
as_admin bash -euc '
  cd "$HOME"
  mkdir -p Videos Projects/thesis Downloads Pictures .cache/gimp/thumbnails Applications \
    .local/share/applications .config/autostart
  fallocate -l 150M Videos/lecture.mkv
  fallocate -l 50M Projects/thesis/figures.tar
  head -c 3M /dev/urandom >Downloads/report-2026.pdf
  cp Downloads/report-2026.pdf "Downloads/report-2026 (1).pdf"
  head -c 2M /dev/urandom >.cache/gimp/thumbnails/large.bin
  printf "#!/bin/sh\nexit 0\n" >Applications/Notebox.AppImage
  chmod +x Applications/Notebox.AppImage
  printf "[Desktop Entry]\nType=Application\nName=Notebox\nExec=%s/Applications/Notebox.AppImage\n" "$HOME" \
    >.local/share/applications/notebox.desktop
  printf "[Desktop Entry]\nType=Application\nName=Notes Sync\nExec=/opt/notes-sync/gone\n" \
    >.config/autostart/notes-sync.desktop
'
as_admin python3 - <<'PY'
import struct, zlib
def png(path, marked):
    """A 256 x 192 gradient; the second copy differs in one pixel, so it is similar but no duplicate."""
    rows = b"".join(b"\0" + bytes(v for x in range(256) for v in (x, y, (x + y) // 2)) for y in range(192))
    if marked:
        rows = rows[:1] + b"\xff\xff\xff" + rows[4:]
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 256, 192, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
png("/home/admin/Pictures/beach.png", False)
png("/home/admin/Pictures/beach-2.png", True)
PY

systemd-run --quiet --unit=every-view-x --uid=admin -- \
  /usr/bin/Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp
within 60 test -S "/tmp/.X11-unix/X${display#:}" || fail "the X server did not start"
# Each in a login session of the administrator's, as checks.sh starts the program. pam_systemd moves the
# process into the session's scope, so what it says is read by its process id, not by its unit.
in_session() {
  systemd-run --quiet --unit="$1" --uid=admin -p PAMName=login -E XDG_SESSION_CLASS=user \
    -E XDG_SESSION_TYPE=x11 -E DISPLAY="$display" -E QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    -E QT_FORCE_STDERR_LOGGING=1 -- "${@:2}"
  systemctl show -p MainPID --value "$1"
}
said_by() { journalctl --no-pager -o cat _PID="$1"; }

# The menu-bar extra is made only where the desktop has a tray; a stand-in for one makes it, with its
# Qt.labs.platform icon and menu.
tray_pid="$(in_session every-view-tray /usr/bin/python3 -u "$check/tray-watcher.py")"
tray_said() { said_by "$tray_pid"; }
tray_says() { tray_said | grep -E -- "$1" >/dev/null; }
within 60 tray_says '^ready$' || { tray_said >&2; fail "the stand-in tray did not come up"; }

app_pid="$(in_session every-view-app /usr/bin/Sorvane)"
app_said() { said_by "$app_pid"; }
# What QML says when a module is not there, a type cannot be made of what is, or a file does not fit the
# types it was written against.
broken_qml() {
  app_said | grep -E -e 'is not installed|is not a type|Type [^ ]+ unavailable|failed to load component' \
    -e 'plugin cannot be loaded|Cannot load library|module "[^"]+" plugin "[^"]+" not found' \
    -e 'Component is not ready|QQmlApplicationEngine failed|non-existent (property|attached object)' \
    -e 'ReferenceError'
}
still_whole() {
  kill -0 "$app_pid" 2>/dev/null || { app_said | tail -n 30 >&2; fail "the program ended at $1"; }
  if broken_qml >/dev/null; then fail "at $1"; fi
  phase "$1: nothing missing"
}
# Opens a sheet, dialog or menu by pressing PATTERN (of ROLE), waits until it shows SHOWN, then closes it
# with Escape.
open_and_close() {
  local what=$1 pattern=$2 role=$3 shown=$4
  window press "$pattern" "$role" || fail "$what: nothing to open it with"
  window wait "$shown" 30 >/dev/null || fail "$what did not open"
  still_whole "$what"
  as_admin xdotool key Escape
  window dialog no 30 || fail "$what does not close on Escape"
}
# Opens a page by pressing PATTERN and waits until it shows SHOWN, which the page before did not.
page() {
  local pattern=$1 shown=$2
  window press "$pattern" || fail "nothing opens the $pattern page"
  window wait "$shown" 60 >/dev/null || fail "the $pattern page does not show $shown"
  still_whole "the $pattern page"
}
# Waits until nothing shown says TEXT.
gone() {
  local deadline=$((SECONDS + 30))
  while window wait "$1" 0.5 >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.5
  done
}

window wait "Home" 120 >/dev/null || { app_said >&2; fail "the program's window cannot be read"; }
still_whole "the checkup"
within 60 tray_says '^item ' || { tray_said >&2; app_said >&2; fail "the program made no menu-bar extra"; }
still_whole "the menu-bar extra"

phase "every page"
# Each area by its sidebar row, then each of its pages by its tab.
page "Space" "Clean Now"
page "Large Files" "Larger than"
page "Duplicates" "Find Duplicates"
page "Similar Photos" "Find Similar Photos"
page "Map" ".bashrc"
page "Speed" "Free Memory"
page "Startup Items" "Notes Sync"
page "Tune-Up" "Flush the DNS cache"
page "Apps" "Notebox"
page "Extensions" "Scan Again"
page "Privacy" "Remove"
page "Breach Check" "Your email address"
page "Settings" "Dark"
page "Home" "Storage, "
page 'Last 30 days.*' "Space freed over time"
page "Home" "Storage, "
window press 'Disk health.*' || fail "no disk health card"
gone "Storage, " || fail "the disk health card opens nothing"
still_whole "the disk health page"

phase "every sheet, dialog and menu"
# A finding of the checkup, with its menu.
window press "Home" || fail "no Home"
window press "Scan" "push button" || fail "no Scan"
window menu "1 broken startup item" "push button" 120 || fail "the checkup found no broken startup item"
window wait "Ignore" 30 >/dev/null || fail "the finding's menu did not open"
still_whole "the finding's menu"
as_admin xdotool key Escape
gone "Ignore" || fail "the finding's menu does not close on Escape"

window press "Settings" || fail "no Settings"
# Switching the helper on from here asks to open the settings that approve it: the window's alert.
open_and_close "the helper's alert" "Sorvane helper" "check box" "Not Now"
# The settings' sheets, below the fold.
as_admin xdotool mousemove 760 500 click --repeat 20 --delay 30 5
open_and_close "the ignored items sheet" "Manage" "push button" "Done"
open_and_close "the activity log sheet" "Show" "push button" "Done"
# With no update feed it opens nothing, and must break nothing.
window press "Check for Updates…" || fail "no Check for Updates…"
still_whole "checking for updates"

window press "Speed" || fail "no Speed area"
window press "Startup Items" || fail "no Startup Items page"
open_and_close "the startup item's removal dialog" "Remove" "push button" "Cancel"

window press "Apps" || fail "no Apps area"
window press "Notebox" "check box" || fail "the program in the home is not listed"
window press "Uninstall" "push button" || fail "no Uninstall"
window press "Show all .*" "push button" 30 || fail "the uninstall dialog did not open"
still_whole "the uninstall dialog"
as_admin xdotool key Escape
window dialog no 30 || fail "the uninstall dialog does not close on Escape"

window press "Space" || fail "no Space area"
window press "Map" || fail "no Map page"
# The folder's tile comes first, then its row's menu button.
window press "Projects" "push button" "" 2 || fail "no Projects row"
window wait "Show in folder" 30 >/dev/null || fail "the row's menu did not open"
still_whole "the row's menu"
window press "Move to Trash" || fail "the row's menu offers no Move to Trash"
window wait "Not Now" 30 >/dev/null || fail "the map's confirmation did not open"
still_whole "the map's confirmation"
as_admin xdotool key Escape
window dialog no 30 || fail "the map's confirmation does not close on Escape"

window press "Duplicates" || fail "no Duplicates page"
window press "Find Duplicates" || fail "no Find Duplicates"
window wait "report-2026 (1).pdf" 120 >/dev/null || fail "the duplicates are not found"
still_whole "the duplicates"
window press "Similar Photos" || fail "no Similar Photos page"
window press "Find Similar Photos" || fail "no Find Similar Photos"
window wait "beach" 120 >/dev/null || fail "the similar photos are not found"
still_whole "the similar photos"

window press "Large Files" || fail "no Large Files page"
window press "lecture.mkv" "check box" 120 || fail "the large file is not listed"
open_and_close 'the "Larger than" menu' "Larger than.*" "" "500 MB"
open_and_close 'the "Not opened for" menu' "Not opened for.*" "" "year"
# The folder dialog Qt draws itself, loaded only now.
open_and_close "the folder dialog of Move…" "Move…" "" "Move Here"

# Without the Trash first, cleaning junk asks first; its result is a view of its own.
window press "Settings" || fail "no Settings"
as_admin xdotool mousemove 760 500 click --repeat 20 --delay 30 5
window press "Move to the Trash first" "check box" || fail "no Trash-first switch"
window press "Space" || fail "no Space area"
window press "Junk" || fail "no Junk page"
window press "Clean Now" || fail "no Clean Now"
window press "Delete for Good" "" 30 || fail "the junk's confirmation did not open"
window wait "Done" 120 >/dev/null || fail "the junk's result did not show"
still_whole "the junk's result"
[ ! -e "$home/.cache/gimp" ] || fail "the junk's clean left the cache"

phase "the menu-bar panel and its menu"
# Asked for the panel, a second start has the running program show its own, the program's second window.
in_session every-view-panel /usr/bin/Sorvane --panel >/dev/null
window --window 1 wait "Free Memory" 60 >/dev/null || fail "the panel did not open"
still_whole "the panel"
window --window 1 press "(Settings)?" "push button" || fail "no menu button on the panel"
window --window 1 wait "Quit Sorvane" 30 >/dev/null || fail "the panel's menu did not open"
still_whole "the panel's menu"
as_admin xdotool key Escape

systemctl stop every-view-app every-view-tray every-view-x
for kept in .config/autostart/notes-sync.desktop Videos/lecture.mkv Projects/thesis/figures.tar \
  Applications/Notebox.AppImage; do
  [ -s "$home/$kept" ] || fail "closing a dialog removed $kept"
done
phase "passed"
