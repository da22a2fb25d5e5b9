#!/usr/bin/env bash
# Configures and builds into build/ (or $KLAMMOR_BUILD_DIR): everything, or only the
# targets named as arguments.
set -euo pipefail
cd "$(dirname "$0")/.."

# Lets ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

build_dir="${KLAMMOR_BUILD_DIR:-build}"
# Warnings of our own sources stay warnings here unless asked otherwise (CI makes them errors).
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKLAMMOR_WARNINGS_AS_ERRORS="${KLAMMOR_WARNINGS_AS_ERRORS:-OFF}" > /dev/null

targets=()
for t in "$@"; do targets+=(--target "$t"); done

cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
