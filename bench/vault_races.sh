#!/bin/bash
# Runs any number of seeded interleavings at the vault's edge (the typist,
# the store passes, the delayed writes (one on a second thread at times), the
# watcher's queue, the time-to-live sweep, quick capture, links, the bus and
# another program; tests/editor/VaultRaces.h) and prints the seed
# of each failure, which replays exactly:
#
#     bench/vault_races.sh [--first 1] [--count 2000] [--jobs 4] [--steps 120] [BUILD_DIR]
#     bench/vault_races.sh --shrink SEED [BUILD_DIR]   # the fewest steps of SEED's run that still fail
#     TESSALY_RACE_SEEDS=SEED:1 TESSALY_RACE_LOG=1 \
#         BUILD_DIR/tests/tessaly_editor_tests --gtest_filter=VaultRaces.Every*   # replay one, step by step
#     TESSALY_RACE_SCRIPT=FILE TESSALY_RACE_LOG=1 \
#         BUILD_DIR/tests/tessaly_editor_tests --gtest_filter=VaultRaces.Kept*    # replay a script of steps
#
# The seeds are split into JOBS ranges run side by side by the editor test
# program's race test. At the end: the failing seeds with what each found,
# then one line per job of interleavings run and failed, and the seconds.
# A shrunk script goes into the kept scripts of tests/editor/VaultRacesTest.cpp
# once its fault is mended. Run by hand, never in CI (ctest runs the fixed
# set of seeds and the kept scripts).
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
first=1
count=2000
jobs=4
steps=0
shrink=
build=$here/build
while [ $# -gt 0 ]; do
    case "$1" in
        --first) first=$2; shift 2 ;;
        --count) count=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --steps) steps=$2; shift 2 ;;
        --shrink) shrink=$2; shift 2 ;;
        -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
        *) build=$1; shift ;;
    esac
done
program=$build/tests/tessaly_editor_tests
[ -x "$program" ] || { echo "no $program: build tessaly_editor_tests first" >&2; exit 2; }
if [ -n "$shrink" ]; then
    env TESSALY_RACE_SEEDS="$shrink:1" TESSALY_RACE_STEPS="$steps" TESSALY_RACE_SHRINK=1 QT_QPA_PLATFORM=offscreen \
        "$program" --gtest_filter='VaultRaces.Every*' 2>/dev/null | sed -n 's/^  step //p'
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=$(date +%s)
per=$(( (count + jobs - 1) / jobs ))
for (( j = 0; j < jobs; j++ )); do
    from=$(( first + j * per ))
    n=$(( count - j * per ))
    (( n > per )) && n=$per
    (( n <= 0 )) && break
    echo "job $j: seeds $from to $(( from + n - 1 ))" >&2
    env TESSALY_RACE_SEEDS="$from:$n" TESSALY_RACE_STEPS="$steps" QT_QPA_PLATFORM=offscreen \
        "$program" --gtest_filter='VaultRaces.Every*' > "$work/job$j.log" 2>&1 &
done
wait
cat "$work"/job*.log | grep -E '^(race seed|seed [0-9]+:|  )' | grep -v '^  step '
grep -h 'interleavings of' "$work"/job*.log
echo "failing seeds: $(cat "$work"/job*.log | sed -n 's/^race seed \([0-9]*\) failed$/\1/p' | sort -n | tr '\n' ' ')"
echo "seconds: $(( $(date +%s) - start ))"
