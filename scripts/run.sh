#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo databases (embedded
# Firebird, files under ./run/data) and an INI beside the executable on the
# first run, then starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
scripts/setup.sh
BUILD_DIR="${ZELBO_BUILD_DIR:-build}"
# Only the program is built, and a configured folder keeps its options (the
# test command's are the same but for the tests): nothing changed, nothing
# is rebuilt or relinked.
if [[ -f "$BUILD_DIR/CMakeCache.txt" ]]; then
    ZELBO_TARGET=Zelbo scripts/build.sh
else
    ZELBO_TARGET=Zelbo scripts/build.sh -DZELBO_WERROR=ON -DZELBO_TESTS=OFF
fi
DATA_DIR="$ROOT/run/data"
mkdir -p "$DATA_DIR"
bash db/create "$DATA_DIR"
INI="$BUILD_DIR/Zelbo.ini"
if [[ ! -f "$INI" ]]; then
    printf '%s\r\n' \
        "[File]" "Version=1.0.2" "" \
        "[System]" "OptionsName =No" "Name        =ZelboRecepção" "Modo        =Prod" "" \
        "[MainServer]" "Directory      =$DATA_DIR" "UserName       =SYSDBA" "Server         =" \
        "UserPassword   =Kumbarelodi" "Connect        =ODBCFirebird" "ConnectTimeout =30" "" \
        "[Security]" "Name        =Kq.fdb" "" \
        "[Prod]" "Name        =Zelbo.fdb" "" \
        "[Foto]" "Name        =ZelboFoto.fdb" "" \
        "[CEP]" "Name        =KqCep.fdb" "" \
        "[Test]" "Name        =ZelboTeste.fdb" "" \
        "[Others]" "DelTemp        =Sim" "UpdatePath     =" "ReportPath     =" "DocumentReport =" \
        | iconv -f UTF-8 -t CP1252 > "$INI"
fi
exec "$BUILD_DIR/Zelbo" "$@"
