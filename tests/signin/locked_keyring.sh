#!/usr/bin/env bash
# A locked default collection, in a D-Bus session and keyring of this test's
# own: reading, storing and deleting the entry each fail (none reads as "no
# entry", none waits for an unlock prompt).
set -euo pipefail
helper=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -m 700 "$root/run"
export XDG_RUNTIME_DIR=$root/run XDG_DATA_HOME=$root/data HOME=$root
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
start=$(date +%s)
out=$(dbus-run-session -- bash -c '
  eval "$(printf locked-test | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
  eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)"
  exec timeout 30 "$1" locked io.vemra.test.locked' _ "$helper")
took=$(( $(date +%s) - start ))
expected=$'stored\nlocked\nread failure\nput failure\ndelete failure'
if [ "$out" != "$expected" ]; then
  printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$out"
  exit 1
fi
# Each call is answered at once; none waits out the 5-second bound.
if [ "$took" -ge 10 ]; then
  echo "took $took s"
  exit 1
fi
