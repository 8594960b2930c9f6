#!/usr/bin/env bash
# Runs a command inside the test sandbox:
#   - a private mount and network namespace: only loopback and a dead-end veth
#     (so that GLib's AI_ADDRCONFIG look-ups still resolve /etc/hosts names);
#   - /etc/hosts mapping the test host names (test_hosts) to 127.0.0.1;
#   - the system CA bundle plus a test CA made now, so WebKit and libcurl
#     trust the mock platform without any test-only code in the program;
#   - the mock platform on 127.0.0.1:443, :8443 (HTTPS) and :80 (HTTP);
#   - an X display (Xvfb) with a window manager (openbox);
#   - a private D-Bus session with gnome-keyring's Secret Service, unlocked;
#   - the locale ps_AF.UTF-8 (decimal point U+066B) in $VEMRA_TEST_LOCPATH, for
#     a test process to use with LOCPATH.
# Usage: sandbox.sh COMMAND [ARGS...]
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")

if [ -z "${VEMRA_SANDBOX_STAGE:-}" ]; then
  ns=(--mount --net --fork)
  [ "$(id -u)" -eq 0 ] || ns=(--user --map-root-user "${ns[@]}")
  exec env VEMRA_SANDBOX_STAGE=ns unshare "${ns[@]}" -- bash "$0" "$@"
fi

if [ "$VEMRA_SANDBOX_STAGE" = ns ]; then
  mount --make-rprivate /
  work=$(mktemp -d /tmp/vemra-sandbox.XXXXXX)
  chmod 755 "$work"
  ip link set lo up
  ip link add vemra0 type veth peer name vemra1
  ip addr add 198.18.0.1/15 dev vemra0
  ip link set vemra0 up
  ip link set vemra1 up

  { cat /etc/hosts; grep -v '^#' "$here/test_hosts" | awk 'NF{print "127.0.0.1 " $1}'; } > "$work/hosts"
  mount --bind "$work/hosts" /etc/hosts

  # A locale whose decimal point is not "." but a two-byte character, for the
  # tests of numbers read and written under the user's locale; made while the
  # rest starts.
  mkdir -p "$work/locale"
  localedef -i ps_AF -f UTF-8 "$work/locale/ps_AF.UTF-8" > "$work/localedef.log" 2>&1 &
  localedef_pid=$!

  bash "$here/make_test_ca.sh" "$work/ca"
  bundle=/etc/ssl/certs/ca-certificates.crt
  cat "$bundle" "$work/ca/ca.pem" > "$work/ca-bundle.crt"
  mount --bind "$work/ca-bundle.crt" "$bundle"

  pids=()
  cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
  }
  trap cleanup EXIT

  python3 -u "$here/mock_platform.py" "$work/ca" > "$work/mock.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q ready "$work/mock.log" 2>/dev/null && break; sleep 0.05; done
  grep -q ready "$work/mock.log" || { echo "sandbox: the mock platform did not start" >&2; cat "$work/mock.log" >&2; exit 1; }

  # Xvfb picks a free display number itself: sandboxes that run at the same
  # time share /tmp and so the X lock files.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "sandbox: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=:$(tr -d '[:space:]' < "$work/display")
  for _ in $(seq 100); do timeout 5 xdpyinfo > /dev/null 2>&1 && break; sleep 0.05; done
  timeout 5 xdpyinfo > /dev/null 2>&1 || { echo "sandbox: Xvfb did not start" >&2; exit 1; }
  openbox > "$work/openbox.log" 2>&1 &
  pids+=($!)

  wait "$localedef_pid" || true
  [ -s "$work/locale/ps_AF.UTF-8/LC_NUMERIC" ] || { echo "sandbox: localedef ps_AF failed" >&2; cat "$work/localedef.log" >&2; exit 1; }
  export VEMRA_TEST_LOCPATH=$work/locale

  mkdir -p "$work/run" "$work/data"
  chmod 700 "$work/run"
  export XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data
  export VEMRA_SANDBOX_DIR=$work VEMRA_TEST_CA=$work/ca/ca.pem
  export NO_AT_BRIDGE=1 GTK_A11Y=none
  set +e
  VEMRA_SANDBOX_STAGE=session dbus-run-session -- bash "$0" "$@"
  rc=$?
  set -e
  exit $rc
fi

# Inside the D-Bus session: unlock a fresh keyring, then run the command.
eval "$(printf 'vemra-test' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)"
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
unset VEMRA_SANDBOX_STAGE
"$@"
