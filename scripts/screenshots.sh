#!/usr/bin/env bash
# Opens the reception, serology and stock windows offscreen over a fresh demo
# blood bank (tools/zelbo-demo --demo) and saves them as PNG files in a folder
# (default docs/screenshots): recepcao.png, sorologia.png, estoque.png. It runs
# the demo test (tests/tools/tst_Demo.cpp), which grabs each window it checks.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="$(realpath -m "${1:-docs/screenshots}")"
BUILD_DIR="${ZELBO_BUILD_DIR:-build}"
# The test program needs a folder configured with the tests.
if [[ -f "$BUILD_DIR/CMakeCache.txt" ]] && grep -q '^ZELBO_TESTS:BOOL=ON' "$BUILD_DIR/CMakeCache.txt"; then
    ZELBO_TARGET=zelbo-demo scripts/build.sh
else
    ZELBO_TARGET=zelbo-demo scripts/build.sh -DZELBO_TESTS=ON
fi
ZELBO_TARGET=tools_tst_Demo scripts/build.sh
mkdir -p "$OUT"
cd "$BUILD_DIR"
ZELBO_SCREENSHOTS="$OUT" QT_QPA_PLATFORM=offscreen ctest -R '^tools/tst_Demo$' --output-on-failure
echo "screenshots.sh: imagens em $OUT"
