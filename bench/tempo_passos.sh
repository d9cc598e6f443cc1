#!/usr/bin/env bash
# Time of each db/upgrade step at two sizes of a blood bank: every step must
# take time in proportion to the rows it touches, so its time grows with the
# data as the donors do (ratio of times near the ratio of donors).
#   bench/tempo_passos.sh [--escalas A,B] [--passos PASTA] [--gendata PROGRAMA] PASTA
# For each scale (default 0.004,0.012: 4 000 and 12 000 donors) it makes a
# main database in PASTA/escala-S with db/create, fills it with zelbo_gendata
# (kept there as gerado.fdb for the next run on PASTA) and gives it the
# shapes an earlier version left (donors without a registration number, a
# history of each donation), then runs each step of --passos (default
# db/upgrade.d) on it with isql, as db/upgrade does, timing each one by the
# database's clock. A step whose work is missing afterwards (kept stock,
# counts by month, numbered donors) stops the bench with an error. PASTA is
# left for a look; delete it.
set -euo pipefail

usage() {
    echo "uso: bench/tempo_passos.sh [--escalas A,B] [--passos PASTA] [--gendata PROGRAMA] PASTA" >&2
    exit 2
}

SRC="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ESCALAS="0.004,0.012"
PASSOS="$SRC/db/upgrade.d"
GENDATA="$SRC/build/bench/zelbo_gendata"
DIR=""
while (($#)); do
    case "$1" in
        --escalas) [[ $# -ge 2 ]] || usage; ESCALAS="$2"; shift 2 ;;
        --passos) [[ $# -ge 2 ]] || usage; PASSOS="$(cd "$2" && pwd)"; shift 2 ;;
        --gendata) [[ $# -ge 2 ]] || usage; GENDATA="$2"; shift 2 ;;
        -*) usage ;;
        *) [[ -z "$DIR" ]] || usage; DIR="$1"; shift ;;
    esac
done
[[ -n "$DIR" ]] || usage
[[ -x "$GENDATA" ]] || { echo "tempo_passos: $GENDATA não existe (configure com -DZELBO_BENCH=ON)" >&2; exit 1; }
export ISC_USER=SYSDBA
ISQL=(isql-fb -q -bail -ch UTF8)

valor() {
    "${ISQL[@]}" "$1" <<<"SET HEADING OFF; $2;" | tr -d ' \n'
}

# Dies when a step's work is not in the database.
confere() {
    local db="$1" passo="$2" n
    case "$passo" in
        001-*|005-*)
            n="$(valor "$db" "SELECT COUNT(*) FROM ESTOQUE_BOLSA")"
            [[ "$n" -gt 0 ]] || { echo "tempo_passos: $passo deixou ESTOQUE_BOLSA vazia" >&2; exit 1; } ;;
        003-*)
            n="$(valor "$db" "SELECT COUNT(*) FROM ESTOQUE_CONTAGEM_MES")"
            [[ "$n" -gt 0 ]] || { echo "tempo_passos: $passo deixou ESTOQUE_CONTAGEM_MES vazia" >&2; exit 1; } ;;
        009-*)
            n="$(valor "$db" "SELECT COUNT(*) FROM DOADOR WHERE CODIGO_NR IS NULL OR CODIGO_NR <= 0")"
            [[ "$n" -eq 0 ]] || { echo "tempo_passos: $passo deixou $n doadores sem registro" >&2; exit 1; } ;;
    esac
}

mkdir -p "$DIR"
DIR="$(cd "$DIR" && pwd)"
IFS=, read -r -a escalas <<<"$ESCALAS"
declare -A tempo=()
declare -A doadores=()
for escala in "${escalas[@]}"; do
    pasta="$DIR/escala-$escala"
    db="$pasta/Zelbo.fdb"
    # The data is made once per scale and kept (gerado.fdb), so that a run
    # with other steps times them on the same rows.
    if [[ ! -e "$pasta/gerado.fdb" ]]; then
        rm -rf "$pasta"
        ZELBO_ADMIN_PASSWORD=bench ZELBO_ADMIN_NOME=Administrador "$SRC/db/create" "$pasta" >/dev/null
        "$GENDATA" --scale "$escala" "$db" >/dev/null
        cp "$db" "$pasta/gerado.fdb.novo"
        mv "$pasta/gerado.fdb.novo" "$pasta/gerado.fdb"
    fi
    cp "$pasta/gerado.fdb" "$db"
    # As an earlier version left them: no registration numbers. And the
    # history a site keeps, which the data made lacks: each donation's
    # reception (2) and its collection stamps (1 and 8), so that those two
    # histories are most of the table, as on a site.
    "${ISQL[@]}" "$db" <<'SQL'
UPDATE DOADOR SET CODIGO_NR = NULL;
ALTER TRIGGER ESTOQUE_HISTORICO_AIUD INACTIVE;
COMMIT;
INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA)
  SELECT H.CODIGO, (SELECT MIN(CODIGO) FROM FUNCIONARIO), D.CODIGO, D.DATA FROM DOACAO D
  CROSS JOIN HISTORICO H WHERE H.CODIGO IN (1, 2, 8);
COMMIT;
ALTER TRIGGER ESTOQUE_HISTORICO_AIUD ACTIVE;
COMMIT;
SQL
    doadores[$escala]="$(valor "$db" "SELECT COUNT(*) FROM DOADOR")"
    for passo in "$PASSOS"/*.sql; do
        nome="$(basename "$passo")"
        # Timed by the database's clock inside the step's own session, so
        # that starting isql does not count.
        marcas="$({ echo "SET HEADING OFF;"
                    echo "SELECT '<' || DATEDIFF(MILLISECOND FROM TIMESTAMP '2000-01-01' TO CAST('NOW' AS TIMESTAMP)) || '>' FROM RDB\$DATABASE;"
                    cat "$passo"
                    echo "SELECT '<' || DATEDIFF(MILLISECOND FROM TIMESTAMP '2000-01-01' TO CAST('NOW' AS TIMESTAMP)) || '>' FROM RDB\$DATABASE;"
                  } | "${ISQL[@]}" "$db" | sed -n 's/^ *<\([0-9.]*\)> *$/\1/p' | paste -sd' ')"
        read -r inicio fim <<<"$marcas"
        [[ -n "$fim" ]] || { echo "tempo_passos: $nome não terminou" >&2; exit 1; }
        tempo[$escala/$nome]="$(echo "scale=3; t = ($fim - $inicio) / 1000; if (t < 0.001) t = 0.001; t" | bc)"
        confere "$db" "$nome"
    done
done

a="${escalas[0]}" b="${escalas[1]}"
printf '%-45s %10s %10s %8s\n' "passo" "${doadores[$a]} doad." "${doadores[$b]} doad." "razão"
for passo in "$PASSOS"/*.sql; do
    nome="$(basename "$passo")"
    ta="${tempo[$a/$nome]}" tb="${tempo[$b/$nome]}"
    printf '%-45s %9.3fs %9.3fs %8.1f\n' "$nome" "$ta" "$tb" "$(echo "$tb / $ta" | bc -l)"
done
printf 'razão dos doadores: %.1f\n' "$(echo "${doadores[$b]} / ${doadores[$a]}" | bc -l)"
