#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of them for a fixed number of
# executions from the seed corpus in tests/fuzz/corpus, with a fixed seed, so
# that the time is bounded and a failure repeats on the next run.
#
#   scripts/fuzz.sh [--runs N] [--seed S] [--build DIR] [TARGET...]
#
# Defaults: 200000 runs per target, seed 1, build directory build-fuzz, all
# targets (fuzz_text fuzz_utf8 fuzz_numbers fuzz_calendar fuzz_logic
# fuzz_udr). The targets run side by side, one process each. A failing
# input is written to DIR/artifacts/ and named in the output; run the target
# on that file alone to repeat it. The long run: scripts/fuzz.sh --runs 10000000
set -euo pipefail
cd "$(dirname "$0")/.."

runs=200000
seed=1
build=build-fuzz
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=${2:?}; shift 2 ;;
    --seed) seed=${2:?}; shift 2 ;;
    --build) build=${2:?}; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_text fuzz_utf8 fuzz_numbers fuzz_calendar fuzz_logic fuzz_udr)

command -v clang++ > /dev/null || { echo "clang++ not found: run scripts/install-deps.sh" >&2; exit 1; }
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZBUDF_FUZZ=ON -DZBUDF_TESTS=OFF -DZBUDF_BENCH=OFF > /dev/null
cmake --build "$build" -j "$(( $(nproc 2> /dev/null || echo 2) < 6 ? $(nproc 2> /dev/null || echo 2) : 6 ))" \
      --target zbudf_fuzz > /dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  # New inputs go to the scratch corpus (first directory); the seeds in the
  # repository are only read.
  "$build/tests/fuzz/$t" -runs="$runs" -seed="$seed" -timeout=10 -max_len=1024 -print_final_stats=1 \
      -dict=tests/fuzz/zbudf.dict -artifact_prefix="$build/artifacts/$t-" \
      "$work/$t" "tests/fuzz/corpus/${t#fuzz_}" > "$work/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")
    secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$work/$t.log")
    echo "$t: $execs executions in ${secs}s, seed $seed: clean"
  else
    failed=1
    echo "$t: FAILED (seed $seed)"
    grep -E 'invariant broken|ERROR|runtime error|SUMMARY|Test unit written' "$work/$t.log" | head -20 || true
  fi
done
exit $failed
