#!/usr/bin/env bash
# Configures and builds into ./build (or $ZELBO_BUILD_DIR). Without options
# an already configured folder keeps its own (the build re-runs CMake itself
# when a CMake file changed); ZELBO_TARGET builds one target only.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ZELBO_BUILD_DIR:-build}"
# Paths below the checkout are hashed relative to it: clones share the cache.
# The test programs' precompiled header is cached only with this sloppiness.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
JOBS="${ZELBO_JOBS:-$(nproc)}"
if [[ $# -gt 0 || ! -f "$BUILD_DIR/CMakeCache.txt" ]]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${ZELBO_BUILD_TYPE:-RelWithDebInfo}" "$@"
fi
# AUTOMOC may miss a header added after its last run; its scan is cheap.
find "$BUILD_DIR" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$BUILD_DIR" -j "$JOBS" ${ZELBO_TARGET:+--target "$ZELBO_TARGET"}
