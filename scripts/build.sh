#!/usr/bin/env bash
# Configures and builds into ./build (or $ZELBO_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ZELBO_BUILD_DIR:-build}"
# Paths below the checkout are hashed relative to it: clones share the cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
JOBS="${ZELBO_JOBS:-$(nproc)}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${ZELBO_BUILD_TYPE:-RelWithDebInfo}" "$@"
# AUTOMOC may miss a header added after its last run; its scan is cheap.
find "$BUILD_DIR" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$BUILD_DIR" -j "$JOBS"
