#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo databases (embedded
# Firebird, files under ./run/data; the main one filled with a small blood
# bank by tools' zelbo-demo) and an INI beside the executable on the first
# run, then starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
# Qt cannot open a window without a graphical session: say so before
# spending minutes on the build. QT_QPA_PLATFORM chosen by hand (offscreen,
# vnc…) is the user's own decision.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "run.sh: não há sessão gráfica (DISPLAY ou WAYLAND_DISPLAY vazios)." >&2
    echo "run.sh: rode este comando numa área de trabalho (ou em Xvfb, com DISPLAY definido)." >&2
    exit 1
fi
scripts/setup.sh
DATA_DIR="$ROOT/run/data"
# The program already open on this computer holds its databases (the
# embedded engine locks the files): neither the upgrade nor a second copy can
# open them. Said as the program says it, before the build, and never as an
# upgrade that did not finish: the databases are sound and nothing is changed.
EM_USO=""
em_uso() {
    local name saida
    EM_USO=""
    for name in Zelbo.fdb ZelboTeste.fdb; do
        [[ -e "$DATA_DIR/$name" ]] || continue
        if ! saida="$(isql-fb -q -user SYSDBA "$DATA_DIR/$name" <<<'QUIT;' 2>&1)" \
           && grep -qi 'already opened with engine instance' <<<"$saida"; then
            EM_USO="$DATA_DIR/$name"
            return 0
        fi
    done
    return 1
}
diz_em_uso() {
    echo "run.sh: O programa já está aberto neste computador: o banco de dados $EM_USO está em uso por outra" \
         "cópia dele. Use a janela que já está aberta, ou feche-a antes de rodar scripts/run.sh de novo." \
         "Nada foi alterado em $DATA_DIR." >&2
}
if em_uso; then
    diz_em_uso
    exit 1
fi
BUILD_DIR="${ZELBO_BUILD_DIR:-build}"
# Only the program is built, and a configured folder keeps its options (the
# test command's are the same but for the tests): nothing changed, nothing
# is rebuilt or relinked.
if [[ -f "$BUILD_DIR/CMakeCache.txt" ]]; then
    ZELBO_TARGET=Zelbo scripts/build.sh
else
    ZELBO_TARGET=Zelbo scripts/build.sh -DZELBO_WERROR=ON -DZELBO_TESTS=OFF
fi
mkdir -p "$DATA_DIR"
# A main database made by this run is filled as a demo blood bank, once: a
# later start finds it and keeps whatever was done in it since.
DEMO=0 DEMO_KQ=0
[[ -e "$DATA_DIR/Zelbo.fdb" ]] || DEMO=1
[[ -e "$DATA_DIR/Kq.fdb" ]] || DEMO_KQ=1
# Employee 1, whom admin is linked to, is the person who uses it: the demo
# names her MARIA APARECIDA SOUZA, its receptionist.
bash db/create --admin-nome "${ZELBO_ADMIN_NOME:-MARIA APARECIDA SOUZA}" "$DATA_DIR"
# Databases an earlier version made get what the schema has gained since.
# The program does not work on a half-upgraded database, nor on one a newer
# version upgraded: db/upgrade has said which step stopped and what to fix.
# A copy opened while this one was building makes the upgrade fail too: told
# as such, without Firebird's lock error. The INI an earlier run wrote is
# given to it: a step carries into the database what the program no longer
# reads from the INI (the release cut-off).
INI="$BUILD_DIR/Zelbo.ini"
INI_UPGRADE=()
[[ ! -f "$INI" ]] || INI_UPGRADE=(--ini "$INI")
if ! erro_upgrade="$(bash db/upgrade "${INI_UPGRADE[@]}" "$DATA_DIR" 2>&1 >/dev/null)"; then
    if em_uso; then
        diz_em_uso
        exit 1
    fi
    printf '%s\n' "$erro_upgrade" >&2
    echo "run.sh: a atualização dos bancos de $DATA_DIR não terminou; o programa não abre com eles." \
         "Corrija o que foi indicado acima e rode scripts/run.sh de novo." >&2
    exit 1
fi
[[ -z "$erro_upgrade" ]] || printf '%s\n' "$erro_upgrade" >&2
if ((DEMO)); then
    # Filled under another name, so that a failed fill leaves the empty
    # database (the program starts on it all the same).
    ZELBO_TARGET=zelbo-demo scripts/build.sh
    DEMO_FDB="$DATA_DIR/.Zelbo.fdb.demo.$$"
    cp --preserve=mode "$DATA_DIR/Zelbo.fdb" "$DEMO_FDB"
    if "$BUILD_DIR/tools/zelbo-demo" --demo "$DEMO_FDB" >/dev/null; then
        mv "$DEMO_FDB" "$DATA_DIR/Zelbo.fdb"
        # The new administrator is the demo's employee 1, so that the
        # serology conference and the release checks can be tried, and may
        # be named responsible for a transfusion.
        if ((DEMO_KQ)); then
            isql-fb -q -i tools/demo-security.sql "$DATA_DIR/Kq.fdb"
        fi
        echo "run.sh: banco de demonstração preenchido em $DATA_DIR/Zelbo.fdb"
    else
        rm -f "$DEMO_FDB"
        echo "run.sh: não foi possível preencher o banco de demonstração; o banco segue vazio" >&2
    fi
fi
# The letters and reports filled from a word-processor template (Recepção >
# Carta Envio, the exam report, Ferramentas > Cartas) use the project's own,
# read from this folder.
TEMPLATES="$ROOT/templates"
if [[ ! -f "$INI" ]]; then
    printf '%s\r\n' \
        "[File]" "Version=1.0.2" "" \
        "[System]" "OptionsName =No" "Name        =ZelboRecepção" "Modo        =Prod" "" \
        "[MainServer]" "Directory      =$DATA_DIR" "UserName       =ZELBO_ESTACAO" "Server         =" \
        "UserPassword   =Kumbarelodi" "Connect        =ODBCFirebird" "ConnectTimeout =30" "" \
        "[Security]" "Name        =Kq.fdb" "" \
        "[Prod]" "Name        =Zelbo.fdb" "" \
        "[Foto]" "Name        =ZelboFoto.fdb" "" \
        "[CEP]" "Name        =KqCep.fdb" "" \
        "[Test]" "Name        =ZelboTeste.fdb" "" \
        "[Others]" "DelTemp        =Sim" "UpdatePath     =" "ReportPath     =" "DocumentReport =$TEMPLATES" \
        | iconv -f UTF-8 -t CP1252 > "$INI"
else
    # An INI an earlier run wrote left the templates' address empty, and
    # connected as the databases' owner: the desks' user db/create and
    # db/upgrade give their rights to (ZELBO_ESTACAO) takes its place.
    TEMPLATES_INI="$(printf '%s' "$TEMPLATES" | iconv -f UTF-8 -t CP1252 | sed 's/[\\&|]/\\&/g')"
    sed -i -e "s|^DocumentReport *=\r\?\$|DocumentReport =$TEMPLATES_INI\r|" \
        -e "s|^UserName *= *SYSDBA *\(\r\?\)\$|UserName       =ZELBO_ESTACAO\1|" "$INI"
fi
exec "$BUILD_DIR/Zelbo" "$@"
