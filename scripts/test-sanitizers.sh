#!/usr/bin/env bash
# The sanitizer builds and a short fuzzing run, after scripts/test.sh's tests:
#   - the unit tests once more, built with g++'s address and undefined-behaviour
#     sanitizers (build-asan, cmake/sanitize-address.cmake);
#   - the runtime, device-lock and sign-out watcher tests built with the thread
#     sanitizer (build-tsan, cmake/sanitize-thread.cmake);
#   - every libFuzzer target for VEMRA_FUZZ_SECONDS each (default 20,
#     scripts/fuzz.sh).
# The sanitizer folders build only the test programs they run; their tests run
# in the test sandbox (tests/support/sandbox.sh). Every step runs; the script
# fails when any did. VEMRA_BUILD_JOBS caps the parallel jobs.
#
#   scripts/test-sanitizers.sh [asan] [tsan] [fuzz]   (default: all three)
set -euo pipefail
root=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/..
cd "$root"
jobs=${VEMRA_BUILD_JOBS:-$(nproc)}

source scripts/steps.sh

# Configures folder DIR with the initial cache CACHE and builds TARGETs.
sanitizer_build() {
  local dir=$1 cache=$2
  shift 2
  mkdir -p "$dir"
  { cmake -C cmake/test-settings.cmake -C "$cache" -S . -B "$dir" &&
    cmake --build "$dir" -j"$jobs" --target "$@"; } >"$dir/build.log" 2>&1 ||
    { tail -50 "$dir/build.log"; return 1; }
}
# The unit tests and the helper programs they start: not the program, its
# web-process extension or anything else the end-to-end tests need.
unit_targets=(utf8_tests url_tests shell_core_tests config_tests main_tests
  signin_test_helper signin_store_tests signin_vault_tests signin_keyring_fault_tests
  signin_net_rules_tests signin_net_tests signin_sign_out_tests signin_start_tests
  app_signin_tests page_scripts_tests page_texts_tool package_tests)
unit_tests='^(utf8|url|shell_core|config|main|signin|app_signin|page_scripts|package)\.|^page_scripts_js$'
# The credential entry's tests call libsecret, whose leaks cmake/lsan.supp
# names by function: they run with the exact unwinder, which finds those
# frames, the rest with the fast one (the exact one makes every allocation
# slow).
libsecret_tests='^signin\.CredentialEntry'
asan_tests() {
  sanitizer_build build-asan cmake/sanitize-address.cmake "${unit_targets[@]}" || return 1
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    LSAN_OPTIONS=suppressions=$root/cmake/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    bash tests/support/sandbox.sh bash -c '
      run() { ctest --test-dir build-asan --output-on-failure --no-tests=error -j"$1" "${@:2}"; }
      status=0
      run "$1" -R "$2" -E "$3" || status=1
      ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0 run "$1" -R "$3" || status=1
      exit $status' asan "$jobs" "$unit_tests" "$libsecret_tests"
}
tsan_tests() {
  sanitizer_build build-tsan cmake/sanitize-thread.cmake \
    shell_core_tests signin_test_helper signin_store_tests app_signin_tests || return 1
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    in_sandbox_ctest --test-dir build-tsan -R '^(shell_core\.Runtime|signin\.DeviceLock|app_signin\.Check)\.'
}
fuzz_run() {
  VEMRA_BUILD_JOBS="$jobs" bash scripts/fuzz.sh --time "${VEMRA_FUZZ_SECONDS:-20}" --parallel "$jobs"
}

chosen=" ${*:-asan tsan fuzz} "
[[ $chosen != *" asan "* ]] || step "unit tests under ASan+UBSan" asan_tests
[[ $chosen != *" tsan "* ]] || step "runtime, lock and watcher tests under TSan" tsan_tests
[[ $chosen != *" fuzz "* ]] || step "libFuzzer targets" fuzz_run

if [ ${#failed[@]} -ne 0 ]; then
  printf 'test-sanitizers.sh: failed: %s\n' "${failed[@]}"
  exit 1
fi
