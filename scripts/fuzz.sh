#!/usr/bin/env bash
# Builds the fuzz targets with clang 16, libc++ and libFuzzer under the address
# and undefined-behaviour sanitizers (cmake/libfuzzer.cmake), and runs them
# side by side, each on its checked-in seeds (tests/fuzz/corpus/NAME) and a
# working corpus of its own kept in the build folder. Then node evaluates the
# quoted literals of every input that the quoted-literal run kept. Prints the
# executions of each target; fails when a target found something.
#
#   scripts/fuzz.sh [--time SECONDS] [--runs N] [--jobs N] [--parallel N] [TARGET...]
#
#   --time      how long each target runs (default 600)
#   --runs      stop a target after this many executions (per job) instead
#   --jobs      fuzzing processes per target, sharing its corpus (default 1)
#   --parallel  targets that run at the same time (default: all)
#   TARGET      names without "fuzz_" (default: all, one for each folder of
#               seeds in tests/fuzz/corpus)
#
# A finding is written to BUILD/fuzz-findings/NAME/ (crash-*, leak-*,
# timeout-*, oom-*); replay it with `BUILD/bin/fuzz_NAME FILE`. The build
# folder is build-fuzz, or VEMRA_FUZZ_BUILD_DIR. Dependencies: see
# scripts/install-deps.sh.
set -euo pipefail
root=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/..
cd "$root"

seconds=600
runs=""
jobs=1
parallel=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) seconds=$2; shift 2 ;;
    --runs) runs=$2; seconds=0; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --parallel) parallel=$2; shift 2 ;;
    -h|--help) sed -n '2,21p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
seeds=tests/fuzz/corpus
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$seeds"/*/; do targets+=("$(basename "$dir")"); done
fi

build=${VEMRA_FUZZ_BUILD_DIR:-build-fuzz}
build=$(mkdir -p "$build" && cd "$build" && pwd)
cmake -C cmake/test-settings.cmake -C cmake/libfuzzer.cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"${VEMRA_BUILD_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}" >/dev/null

symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
[ -z "$symbolizer" ] || export ASAN_SYMBOLIZER_PATH="$symbolizer"
export UBSAN_OPTIONS=print_stacktrace=1
out="$build/fuzz-runs"
mkdir -p "$out"

run_target() {
  local name=$1
  local corpus="$build/fuzz-corpus/$name" findings="$build/fuzz-findings/$name"
  mkdir -p "$corpus" "$findings" "$out/$name"
  rm -f "$out/$name"/*.log
  local limit=(-max_total_time="$seconds")
  [ -z "$runs" ] || limit=(-runs="$runs")
  # -jobs writes each job's output to fuzz-N.log in the working directory.
  (cd "$out/$name" &&
    "$build/bin/fuzz_$name" "${limit[@]}" -jobs="$jobs" -workers="$jobs" \
      -timeout=30 -print_final_stats=1 -artifact_prefix="$findings/" \
      "$corpus" "$root/$seeds/$name" >/dev/null 2>&1) || true
}

limit_text="$seconds s"
[ -z "$runs" ] || limit_text="$runs runs"
echo "fuzz: ${targets[*]}, $limit_text each, $jobs job(s) per target"
for name in "${targets[@]}"; do
  if [ "$parallel" -gt 0 ]; then
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  fi
  run_target "$name" &
done
wait

# Node evaluates the literals of the inputs the quoted-literal run kept.
node_status=0
if printf '%s\n' "${targets[@]}" | grep -qx quoted_literal; then
  batch="$out/quoted_literal/batch.jsonl"
  rm -f "$batch"
  if VEMRA_FUZZ_BATCH="$batch" "$build/bin/fuzz_quoted_literal" -runs=0 \
    -artifact_prefix="$build/fuzz-findings/quoted_literal/" \
    "$build/fuzz-corpus/quoted_literal" "$seeds/quoted_literal" >"$out/quoted_literal/batch.log" 2>&1; then
    node tests/fuzz/quoted_literal_check.mjs "$batch" || node_status=1
  else
    echo "fuzz: the quoted-literal corpus fails; see $out/quoted_literal/batch.log" >&2
    node_status=1
  fi
fi

status=$node_status
printf '%-16s %14s %10s %8s  %s\n' target executions exec/s corpus findings
for name in "${targets[@]}"; do
  execs=0 rate=0
  for log in "$out/$name"/fuzz-*.log; do
    [ -f "$log" ] || continue
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    r=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    execs=$((execs + ${n:-0}))
    rate=$((rate + ${r:-0}))
  done
  found=$(find "$build/fuzz-findings/$name" -type f | wc -l)
  kept=$(find "$build/fuzz-corpus/$name" -type f | wc -l)
  printf '%-16s %14s %10s %8s  %s\n' "$name" "$execs" "$rate" "$kept" \
    "$([ "$found" -eq 0 ] && echo none || echo "$found in $build/fuzz-findings/$name")"
  if [ "$found" -ne 0 ]; then
    status=1
    for log in "$out/$name"/fuzz-*.log; do
      grep -m1 -A12 -E 'ERROR|fuzz property failed|runtime error' "$log" || true
    done
  elif [ "$execs" -eq 0 ]; then
    echo "fuzz: $name did not run; see $out/$name" >&2
    status=1
  fi
done
exit $status
