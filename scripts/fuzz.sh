#!/usr/bin/env bash
# Runs every fuzz target of a KLAMMOR_SANITIZE=fuzzer build folder for a bounded time, all
# at once, each from its committed seed corpus (fuzz/corpus/<name>, never written to) plus
# the inputs it found in earlier runs in that folder. Fails when any target finds a crash,
# a sanitizer report, a failed check or an input that runs longer than 10 s; the input is
# then in <build>/fuzz-artifacts/.
#
#   bash scripts/fuzz.sh BUILD_DIR [SECONDS]
#
# The mutations follow a fixed seed (KLAMMOR_FUZZ_SEED, default 1), so the test command
# explores the same inputs on every machine and a red run can be reproduced; set another
# seed, or 0 for a random one, and more seconds for a longer search.
set -euo pipefail
cd "$(dirname "$0")/.."

build="$1"
seconds="${2:-25}"
seed="${KLAMMOR_FUZZ_SEED:-1}"
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

names=()
pids=()

for seeds in fuzz/corpus/*/; do
    name="$(basename "$seeds")"
    program="$build/fuzz/klammor_fuzz_$name"
    found="$build/fuzz-corpus/$name"
    mkdir -p "$found"

    options=(-seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 -print_final_stats=1
             -artifact_prefix="$artifacts/$name-")

    if [ -f "fuzz/$name.dict" ]; then
        options+=(-dict="fuzz/$name.dict")
    fi

    "$program" "${options[@]}" "$found" "$seeds" > "$artifacts/$name.log" 2>&1 &
    names+=("$name")
    pids+=($!)
done

failed=0

for i in "${!names[@]}"; do
    name="${names[$i]}"
    log="$artifacts/$name.log"

    if wait "${pids[$i]}"; then
        runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
        echo "fuzz $name: ${runs:-?} executions in ${seconds} s, no failure"
    else
        failed=1
        echo "fuzz $name: FAILED (log: $log)"
        grep -E "ERROR|KLAMMOR fuzz check failed|SUMMARY|Test unit written" "$log" | head -n 20 || true
    fi
done

exit "$failed"
