#!/usr/bin/env bash
# Runs test programs many copies at once, to show that none depends on the
# machine being idle or on being alone: a test that waits on a dialog, a
# lock, a server or another connection must pass however slow the machine
# is, and beside copies of itself.
#   scripts/prova-paralela.sh [--build PASTA] CÓPIAS RODADAS TESTE...
# e.g. scripts/prova-paralela.sh 12 3 app/tst_frmUpdate tst_Corridas
# Each TESTE is a CTest test's name (app/tst_frmUpdate) or the part after
# its folder (tst_frmUpdate); a name with * is a pattern (db/tst_Atualizacao*).
# For each test in turn, each round starts CÓPIAS copies of it at once, each
# with the command, environment and time limit CTest gives it, in a folder
# of its own (its working folder, instead of CTest's shared one, and its
# TMPDIR): what copies share is what the programs of two runs of the suite
# share (the build's db-cache, the user's home). A failed copy's output is kept and named; the end says how many
# failed of how many. Exit code 1 when any copy failed.
# The build folder is build/ (or $ZELBO_BUILD_DIR), built with tests.
set -euo pipefail

usage() {
    echo "uso: scripts/prova-paralela.sh [--build PASTA] CÓPIAS RODADAS TESTE..." >&2
    exit 2
}

BUILD_DIR="${ZELBO_BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build}"
while (($#)); do
    case "$1" in
        --build) [[ $# -ge 2 ]] || usage; BUILD_DIR="$2"; shift 2 ;;
        -h | --help) usage ;;
        *) break ;;
    esac
done
(($# >= 3)) || usage
COPIES="$1" ROUNDS="$2"
shift 2
[[ "$COPIES" =~ ^[1-9][0-9]*$ && "$ROUNDS" =~ ^[1-9][0-9]*$ ]] || usage
BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"
command -v jq >/dev/null || { echo "prova-paralela: jq não encontrado (pacote jq)" >&2; exit 1; }

# Every test of the build as CTest runs it: one JSON object a line, with
# its name, command, environment and time limit.
TESTS="$(cd "$BUILD_DIR" && ctest --show-only=json-v1 | jq -c '.tests[] | {
    name,
    command,
    env: ([.properties[]? | select(.name == "ENVIRONMENT") | .value[]]),
    timeout: ([.properties[]? | select(.name == "TIMEOUT") | .value] + [1500] | first)
}')"

# The CTest tests an argument names, one a line.
chosen() {
    local want="$1"
    jq -r --arg w "$want" 'select(.name == $w or (.name | sub("^[^/]*/"; "")) == $w
                                 or (($w | contains("*")) and (.name | test("^" + ($w | gsub("\\*"; ".*")) + "$"))))
                          | .name' <<<"$TESTS"
}

NAMES=()
for arg; do
    mapfile -t found < <(chosen "$arg")
    ((${#found[@]})) || { echo "prova-paralela: nenhum teste se chama $arg em $BUILD_DIR" >&2; exit 2; }
    NAMES+=("${found[@]}")
done

BASE="$(mktemp -d "${TMPDIR:-/tmp}/prova-paralela-XXXXXX")"
FAILED=0
TOTAL=0
declare -a SUMMARY=()
echo "prova-paralela: ${#NAMES[@]} testes, $COPIES cópias ao mesmo tempo, $ROUNDS rodadas, em $(nproc) processadores;" \
     "saídas das cópias que falharem em $BASE"
for name in "${NAMES[@]}"; do
    entrada="$(jq -c --arg n "$name" 'select(.name == $n)' <<<"$TESTS" | head -n 1)"
    mapfile -t command < <(jq -r '.command[]' <<<"$entrada")
    mapfile -t envs < <(jq -r '.env[]' <<<"$entrada")
    limit="$(jq -r '.timeout' <<<"$entrada")"
    failures=0
    for ((round = 1; round <= ROUNDS; round++)); do
        started=$EPOCHSECONDS
        load="$(cut -d' ' -f1 /proc/loadavg)"
        pids=()
        folders=()
        for ((copy = 1; copy <= COPIES; copy++)); do
            folder="$BASE/${name//\//_}.r$round.c$copy"
            mkdir -p "$folder/tmp"
            folders+=("$folder")
            (
                cd "$folder"
                exec env "${envs[@]}" TMPDIR="$folder/tmp" \
                    timeout --kill-after=30 "$limit" "${command[@]}" >"$folder/saida.txt" 2>&1
            ) &
            pids+=($!)
        done
        bad=()
        for i in "${!pids[@]}"; do
            rc=0
            wait "${pids[$i]}" || rc=$?
            TOTAL=$((TOTAL + 1))
            if ((rc == 0)); then
                rm -rf "${folders[$i]}"
            else
                bad+=("cópia $((i + 1)) (código $rc)")
                echo "$rc" >"${folders[$i]}/codigo"
            fi
        done
        failures=$((failures + ${#bad[@]}))
        FAILED=$((FAILED + ${#bad[@]}))
        echo "$name, rodada $round: ${#bad[@]} de $COPIES falharam em $((EPOCHSECONDS - started)) s" \
             "(carga ao começar $load, ao terminar $(cut -d' ' -f1 /proc/loadavg))"
        for i in "${!folders[@]}"; do
            [[ -e "${folders[$i]}/codigo" ]] || continue
            echo "  cópia $((i + 1)), código $(<"${folders[$i]}/codigo"): ${folders[$i]}/saida.txt"
            grep -E '^(FAIL!|   Loc:|QFATAL|Totals:)' "${folders[$i]}/saida.txt" | head -n 12 | sed 's/^/    /' || true
        done
    done
    SUMMARY+=("$name: $failures de $((COPIES * ROUNDS)) falharam")
done
echo "prova-paralela: resumo ($COPIES cópias ao mesmo tempo, $ROUNDS rodadas):"
printf '  %s\n' "${SUMMARY[@]}"
echo "prova-paralela: $FAILED de $TOTAL cópias falharam."
rmdir "$BASE" 2>/dev/null || true
((FAILED == 0))
