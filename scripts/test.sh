#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
scripts/build.sh -DZELBO_WERROR=ON -DZELBO_TESTS=ON
# The network test runs a Firebird server instance of its own under the
# build folder and stops it afterwards (scripts/start-fbserver.sh); the
# system's Firebird server is not used or changed.
BUILD_DIR="${ZELBO_BUILD_DIR:-build}"
cd "$BUILD_DIR"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "${ZELBO_JOBS:-$(nproc)}" "$@"
