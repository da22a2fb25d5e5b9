#!/usr/bin/env bash
# Configures and builds everything (plug-in, test host, tests, benchmarks) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

# Lets ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

build_dir="${KLAMMOR_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
