#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test. GUI tests get a virtual
# X display of their own.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh

cd "${KLAMMOR_BUILD_DIR:-build}"
xvfb-run -a -s "-screen 0 1920x1200x24" ctest --output-on-failure --parallel "$(nproc)" --timeout 600
