#!/usr/bin/env bash
# Fuzzes the JSON reader and writer with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer (Debian clang). Usage: scripts/fuzz-json.sh [seconds]
# (default 600). Crashing inputs are left in build/fuzz/ as crash-*; add each
# to the reader's table test (tests/platform/tst_Json.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN="${1:-600}"
OUT="${ZELBO_FUZZ_DIR:-build/fuzz}"
mkdir -p "$OUT/corpus"
cp tests/fuzz/json-seeds/* "$OUT/corpus/"
# shellcheck disable=SC2046
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I. $(pkg-config --cflags Qt6Core) \
    tests/fuzz/fuzz_json.cpp platform/json/Json.cpp \
    -o "$OUT/fuzz_json" $(pkg-config --libs Qt6Core)
exec "$OUT/fuzz_json" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -max_len=65536 \
    -artifact_prefix="$OUT/" "$OUT/corpus"
