#!/usr/bin/env bash
# Installs the dependencies, builds the test configuration, cross-builds and
# tests the Windows form under Wine (scripts/test-win32.sh) and runs every
# test inside the test sandbox (tests/support/sandbox.sh).
set -euo pipefail
root=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/..
cd "$root"
bash scripts/install-deps.sh
build=${VEMRA_TEST_BUILD_DIR:-build-test}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMRA_BUILD_TESTS=ON \
  -DVEMRA_BUILD_FUZZERS=ON \
  -DVEMRA_WEB_ORIGIN=https://app.vemra.test \
  -DVEMRA_SIBLING_ORIGIN=https://yelk.vemra.test \
  -DVEMRA_PLATFORM_DOMAIN=vemra.test \
  -DVEMRA_CREDENTIAL_SERVICE=io.vemra.test.signin \
  -DVEMRA_COMPANY_NAME="Vemra Test"
cmake --build "$build" -j"$(nproc)"
linux=0
bash tests/support/sandbox.sh ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@" ||
  linux=$?
# The Windows form, cross-built and tested under Wine; run whatever the Linux
# tests gave, so that one run reports both.
windows=0
bash scripts/test-win32.sh "$@" || windows=$?
[ "$linux" -eq 0 ] && [ "$windows" -eq 0 ]
