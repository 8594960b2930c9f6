#!/usr/bin/env bash
# Installs the dependencies, builds the test configuration and runs every test
# inside the test sandbox (tests/support/sandbox.sh).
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
exec bash tests/support/sandbox.sh ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
