#!/usr/bin/env bash
# What each database test program costs: its wall time, the system time of
# it and of everything it started, and how many programs it started (each
# db/upgrade, db/create, isql-fb, gfix, gbak … and every tool a script
# runs). The database programs are where the suite spends its time, and a
# process start (isql-fb loads the whole embedded engine) costs several
# times more on a busy machine than the work it does.
#   bench/tempo_bancos.sh [--build PASTA] [--so EXPRESSÃO] [--rodadas N]
# Runs each CTest test whose name matches --so (default ^db/, the database
# programs), one at a time, through CTest as the suite runs it (its
# environment and time limit), N rounds each (default 1; the figures of
# the round with the least wall time are shown). The processes are counted
# by the kernel (perf's sched:sched_process_exec, every successful exec of
# the tree; without perf, strace's successful execve, which slows the tree
# a little); the times are the tree's (getrusage of everything waited for).
# A program that fails stops the bench with its output: its figures would
# not be those of the work its row names. Prints the machine's load before
# and after, and one row a program, and their sum.
set -euo pipefail

usage() {
    echo "uso: bench/tempo_bancos.sh [--build PASTA] [--so EXPRESSÃO] [--rodadas N]" >&2
    exit 2
}

SRC="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$SRC/build"
ONLY='^db/'
ROUNDS=1
while (($#)); do
    case "$1" in
        --build) [[ $# -ge 2 ]] || usage; BUILD="$(cd "$2" && pwd)"; shift 2 ;;
        --so) [[ $# -ge 2 ]] || usage; ONLY="$2"; shift 2 ;;
        --rodadas) [[ $# -ge 2 && "$2" =~ ^[1-9][0-9]*$ ]] || usage; ROUNDS="$2"; shift 2 ;;
        *) usage ;;
    esac
done
[[ -f "$BUILD/CTestTestfile.cmake" ]] || { echo "tempo_bancos: $BUILD não tem testes (configure com -DZELBO_TESTS=ON)" >&2; exit 1; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

COUNTER=strace
if command -v perf >/dev/null && perf stat -e sched:sched_process_exec -o /dev/null -- true 2>/dev/null; then
    COUNTER=perf
elif ! command -v strace >/dev/null; then
    echo "tempo_bancos: nem perf (com permissão para sched:sched_process_exec) nem strace disponíveis" >&2
    exit 1
fi

mapfile -t TESTS < <(ctest --test-dir "$BUILD" -N -R "$ONLY" | sed -n 's/^ *Test *#[0-9]*: *\(.*[^ ]\) *$/\1/p')
((${#TESTS[@]})) || { echo "tempo_bancos: nenhum teste casa com $ONLY" >&2; exit 1; }

# Runs one test through CTest; prints "wall sys user execs" of the tree.
measure() {
    local name="$1" out="$WORK/ctest.out" times="$WORK/times" execs
    local -a count=()
    # The regular expression names the test alone.
    local re="^$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$name")\$"
    case "$COUNTER" in
        perf) count=(perf stat -x, -e sched:sched_process_exec -o "$WORK/perf" --) ;;
        strace) count=(strace -f --seccomp-bpf -qq -e trace=execve -e signal=none -o "$WORK/strace") ;;
    esac
    local started ended
    started="$(date +%s%N)"
    # The tree's times: what this subshell waited for, read by `times`.
    if ! ( "${count[@]}" ctest --test-dir "$BUILD" -R "$re" --output-on-failure >"$out" 2>&1; times >"$times" ); then
        echo "tempo_bancos: $name falhou; o bench para (os números seriam de outro trabalho):" >&2
        cat "$out" >&2
        exit 1
    fi
    grep -q '100% tests passed' "$out" || { echo "tempo_bancos: $name não passou:" >&2; cat "$out" >&2; exit 1; }
    ended="$(date +%s%N)"
    case "$COUNTER" in
        perf) execs="$(awk -F, '/sched_process_exec/ { print $1 }' "$WORK/perf")" ;;
        strace) execs="$(grep -c 'execve(.*= 0$' "$WORK/strace" || true)" ;;
    esac
    # ctest itself is not the program's.
    execs=$((execs - 1))
    # `times` prints the shell's own line, then its children's: "XmY.YYYs XmZ.ZZZs".
    local user sys
    read -r user sys < <(sed -n '2p' "$times" | awk '{
        split($1, u, "m"); split($2, s, "m"); sub("s", "", u[2]); sub("s", "", s[2]);
        printf "%.1f %.1f\n", u[1] * 60 + u[2], s[1] * 60 + s[2] }')
    printf '%s %s %s %s\n' "$(awk -v n=$((ended - started)) 'BEGIN { printf "%.1f", n / 1e9 }')" "$sys" "$user" "$execs"
}

echo "carga antes: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) núcleos; processos contados por $COUNTER"
printf '%-40s %9s %9s %9s %9s\n' programa "parede s" "sistema s" "usuário s" processos
total_wall=0 total_sys=0 total_user=0 total_execs=0
for name in "${TESTS[@]}"; do
    best=""
    for ((r = 0; r < ROUNDS; r++)); do
        row="$(measure "$name")"
        if [[ -z "$best" ]] || awk -v a="${row%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best="$row"; fi
    done
    read -r wall sys user execs <<<"$best"
    printf '%-40s %9s %9s %9s %9s\n' "$name" "$wall" "$sys" "$user" "$execs"
    total_wall="$(awk -v a="$total_wall" -v b="$wall" 'BEGIN { printf "%.1f", a + b }')"
    total_sys="$(awk -v a="$total_sys" -v b="$sys" 'BEGIN { printf "%.1f", a + b }')"
    total_user="$(awk -v a="$total_user" -v b="$user" 'BEGIN { printf "%.1f", a + b }')"
    total_execs=$((total_execs + execs))
done
printf '%-40s %9s %9s %9s %9s\n' soma "$total_wall" "$total_sys" "$total_user" "$total_execs"
echo "carga depois: $(cut -d' ' -f1-3 /proc/loadavg)"
