# What the scripts that drive the installed helper share; sourced. The harness runs only the scripts
# beside this folder.
script=${0##*/}
client=${SORVANE_BIN:-/srv/sorvane-bin}/HelperTestClient
socket=/run/sorvane/helper.sock
fail() { echo "$script: $*" >&2; exit 1; }
# Until COMMAND succeeds, for at most SECONDS.
within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}
# COMMAND as USER in a clean environment; `wrap` holds words put before it (exec, timeout N).
as() {
  local user=$1
  shift
  ${wrap:-} setpriv --reuid="$user" --regid="$user" --init-groups env -i HOME="/home/$user" USER="$user" \
    LOGNAME="$user" PATH=/usr/bin:/bin "$@"
}
# COMMAND as USER in the background, its own pid in $started: setpriv and env exec in place of the
# subshell, so the pid is the command's (what the helper logs, what a kill must reach).
start_as() {
  (wrap=exec as "$@") &
  started=$!
}
# The test client stands in for the installed program, the only one the helper serves, with the helper's
# socket on; put_back undoes both (by a rename: a client still ending may keep the replaced file busy).
stand_in() {
  [ -x "$client" ] || fail "no $client: build the HelperTestClient target"
  /usr/libexec/sorvane/helper-socket enable
  cp -p /usr/bin/Sorvane "$work/Sorvane"
  install -m 755 -o root -g root "$client" /usr/bin/Sorvane
}
put_back() {
  [ ! -e "$work/Sorvane" ] ||
    { cp -p "$work/Sorvane" /usr/bin/.Sorvane.restored && mv -f /usr/bin/.Sorvane.restored /usr/bin/Sorvane; }
  /usr/libexec/sorvane/helper-socket disable >/dev/null 2>&1 || true
}
