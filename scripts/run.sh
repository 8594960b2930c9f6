#!/usr/bin/env bash
# Installs the dependencies, builds the program and starts it. Without a
# display it runs under Xvfb (and says so). Arguments go to the program.
set -euo pipefail
root=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/..
cd "$root"
bash scripts/install-deps.sh
build=${VEMRA_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMRA_BUILD_TESTS=OFF
cmake --build "$build" -j"$(nproc)" --target vemra-inbox
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; running under Xvfb (xvfb-run)" >&2
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bin/vemra-inbox" "$@"
fi
exec "$build/bin/vemra-inbox" "$@"
