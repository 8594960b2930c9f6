#!/usr/bin/env bash
# Installs the dependencies, builds the test configuration and runs every test
# inside the test sandbox (tests/support/sandbox.sh), then cross-builds and
# tests the Windows form under Wine (scripts/test-win32.sh). Arguments go to
# both ctest runs.
#
# Then, when no arguments were given (VEMRA_SANITIZERS=1 or 0 decides
# otherwise), scripts/test-sanitizers.sh: the unit tests under the address and
# undefined-behaviour sanitizers, some under the thread sanitizer, and a short
# run of every libFuzzer target. Every step runs; the script fails when any
# did.
# VEMRA_BUILD_JOBS caps the parallel jobs (default: the processor count).
set -euo pipefail
root=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/..
cd "$root"
bash scripts/install-deps.sh
jobs=${VEMRA_BUILD_JOBS:-$(nproc)}
sanitizers=${VEMRA_SANITIZERS:-$([ $# -eq 0 ] && echo 1 || echo 0)}
build=${VEMRA_TEST_BUILD_DIR:-build-test}
cmake -C cmake/test-settings.cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEMRA_BUILD_TESTS=ON -DVEMRA_BUILD_FUZZERS=ON
cmake --build "$build" -j"$jobs"

source scripts/steps.sh

step tests in_sandbox_ctest --test-dir "$build" "$@"
step "Windows form under Wine" bash scripts/test-win32.sh "$@"

if [ "$sanitizers" != 0 ]; then
  step "sanitizers and fuzzing" env VEMRA_BUILD_JOBS="$jobs" bash scripts/test-sanitizers.sh
fi

if [ ${#failed[@]} -ne 0 ]; then
  printf 'test.sh: failed: %s\n' "${failed[@]}"
  exit 1
fi
