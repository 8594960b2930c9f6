# Sourced by the test scripts: named, timed steps that all run, and ctest in
# the test sandbox. The caller sets `jobs` and reports `failed` at its end.
failed=()
step() {
  local name=$1
  shift
  echo "== $name"
  local start=$SECONDS
  if "$@"; then
    echo "== $name: passed in $((SECONDS - start)) s"
  else
    echo "== $name: FAILED after $((SECONDS - start)) s"
    failed+=("$name")
  fi
}

in_sandbox_ctest() {
  bash tests/support/sandbox.sh ctest --output-on-failure --no-tests=error -j"$jobs" "$@"
}
