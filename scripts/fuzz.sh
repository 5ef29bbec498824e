#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (build folder build-fuzz,
# or TESSALY_FUZZ_BUILD_DIR) and runs each for a while from its seed corpus.
#
#   scripts/fuzz.sh [--seconds N] [TARGET...]
#
# Prints "fuzz TARGET: RUNS runs, SECONDS s, CRASHES crashes" per target and
# fails on any crash, leak, timeout or broken oracle. Targets run side by
# side, one per core (TESSALY_FUZZ_JOBS). An input that broke a
# target is left in the target's work folder (crash-*, leak-*, timeout-*);
# copy it into tests/fuzz/regressions/TARGET/ so that the replay test keeps it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --seconds=*) seconds="${1#--seconds=}"; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
all_targets=(parse inline math duration find sync markdown_import render json url question)
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $t "* ]] || { echo "fuzz: unknown target $t (${all_targets[*]})" >&2; exit 2; }
done

BUILD_DIR=${TESSALY_FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${TESSALY_FUZZ_JOBS:-$(nproc)}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_FUZZ=ON >/dev/null
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=("fuzz_$t" "fuzz_replay_$t"); done
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target "${build_targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

# Runs one target for the given time; its line goes to result in its work
# folder.
run_target() {
  local t=$1 work="$BUILD_DIR/fuzz-work/$1"
  local seeds=("tests/fuzz/regressions/$t")
  [ -d "tests/fuzz/seeds/$t" ] && seeds+=("tests/fuzz/seeds/$t")
  rm -rf "$work/seeds" "$work/result" && mkdir -p "$work/corpus"
  "$BUILD_DIR/tests/fuzz/fuzz_replay_$t" --export "$work/seeds" tests/data/*.txt "${seeds[@]}"
  local log="$work/fuzz.log" status=0
  (cd "$work" && "../../tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 corpus seeds) >"$log" 2>&1 || status=$?
  local runs crashes
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  crashes=$(find "$work" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  echo "fuzz $t: ${runs:-0} runs, $seconds s, $crashes crashes" >"$work/result"
}

# One target per core at a time: each fuzzer is a single process.
for t in "${targets[@]}"; do
  while [ "$(jobs -pr | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  run_target "$t" &
done
wait

failed=0
for t in "${targets[@]}"; do
  work="$BUILD_DIR/fuzz-work/$t"
  if [ ! -f "$work/result" ]; then
    echo "fuzz $t: did not run" >&2
    failed=1
    continue
  fi
  cat "$work/result"
  if ! grep -q ', 0 crashes$' "$work/result"; then
    failed=1
    grep -E "ERROR|oracle broken|runtime error|SUMMARY" "$work/fuzz.log" | head -5 >&2 || true
    echo "fuzz $t: see $work/fuzz.log" >&2
  fi
done
exit $failed
