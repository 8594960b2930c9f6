#!/usr/bin/env bash
# The Windows form: cross-builds the parts that need no web engine, with their
# Windows platform layers and tests, with mingw-w64 (cmake/mingw-w64.cmake),
# and runs the tests under Wine in a private prefix inside the build folder.
# scripts/test.sh runs it after installing the dependencies; extra args go to
# ctest.
set -euo pipefail
root=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/..
cd "$root"
build=${VEMRA_WIN32_BUILD_DIR:-build-win}
cmake -C cmake/test-settings.cmake -S . -B "$build" --toolchain cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMRA_BUILD_TESTS=ON
cmake --build "$build" -j"${VEMRA_BUILD_JOBS:-$(nproc)}"
ctest --test-dir "$build" --output-on-failure -j4 "$@"
