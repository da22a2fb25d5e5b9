#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test; then runs the tests again
# under the sanitizers and each fuzz target for a bounded time. GUI tests get a virtual
# X display of their own. Each run has its own build folder and builds only what it needs:
#
#   build/       the product as shipped: every test
#   build-asan/  AddressSanitizer + UndefinedBehaviorSanitizer, leak checking on: every test
#   build-tsan/  ThreadSanitizer: the concurrency tests
#   build-fuzz/  clang with libFuzzer: every fuzz target, from its seed corpus in fuzz/corpus
#
# KLAMMOR_TEST_STAGES picks the runs (default "normal asan tsan fuzz");
# KLAMMOR_FUZZ_SECONDS is each fuzz target's time (default 25).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

stages=" ${KLAMMOR_TEST_STAGES:-normal asan tsan fuzz} "
jobs="$(nproc)"

# Lets ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

# A warning in our own sources fails every run; JUCE's own sources are compiled quietly.
export KLAMMOR_WARNINGS_AS_ERRORS="${KLAMMOR_WARNINGS_AS_ERRORS:-ON}"

configure()
{
    local dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DKLAMMOR_WARNINGS_AS_ERRORS="$KLAMMOR_WARNINGS_AS_ERRORS" "$@" > /dev/null
}

# Every ctest run adds its count to the summary printed at the end.
total_passed=0

run_ctest()
{
    local dir="$1"; shift
    local log
    log="$(mktemp)"
    (cd "$dir" && xvfb-run -a -s "-screen 0 1920x1200x24" \
         ctest --output-on-failure --parallel "$jobs" --timeout 600 --no-tests=error "$@") | tee "$log"
    local count
    count="$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log")"
    rm -f "$log"
    total_passed=$((total_passed + ${count:-0}))
}

stage()
{
    [[ "$stages" == *" $1 "* ]] || return 1
    echo "==== $2"
}

if stage normal "Tests"; then
    bash scripts/build.sh
    run_ctest "${KLAMMOR_BUILD_DIR:-build}"
fi

if stage asan "Tests under AddressSanitizer and UndefinedBehaviorSanitizer"; then
    configure build-asan -DKLAMMOR_SANITIZE=address -DKLAMMOR_BUILD_BENCHMARKS=OFF
    cmake --build build-asan --parallel "$jobs"
    run_ctest build-asan
fi

if stage tsan "Concurrency tests under ThreadSanitizer"; then
    configure build-tsan -DKLAMMOR_SANITIZE=thread -DKLAMMOR_BUILD_BENCHMARKS=OFF
    cmake --build build-tsan --parallel "$jobs" --target klammor_concurrency_tests
    run_ctest build-tsan -L concurrency
fi

if stage fuzz "Fuzz targets"; then
    CC=clang-14 CXX=clang++-14 configure build-fuzz -DKLAMMOR_SANITIZE=fuzzer \
        -DKLAMMOR_BUILD_TESTS=OFF -DKLAMMOR_BUILD_BENCHMARKS=OFF
    cmake --build build-fuzz --parallel "$jobs" --target klammor_fuzzers
    bash scripts/fuzz.sh build-fuzz "${KLAMMOR_FUZZ_SECONDS:-25}"
fi

# Reached only when every stage passed (any failure stops the script above).
echo
echo "All runs: ${total_passed} passed, 0 failed"
