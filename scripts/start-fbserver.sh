#!/usr/bin/env bash
# Runs a Firebird server instance of its own for the tests that open a
# database through the network, leaving the system's Firebird untouched:
#   scripts/start-fbserver.sh DIR PORT USER PASSWORD
# DIR (emptied first) receives the instance: its own firebird.conf, a
# security database holding only USER, lock and temporary folders. The
# server listens on 127.0.0.1:PORT and runs in the foreground as the caller,
# until it is sent SIGTERM; the caller then removes DIR. Lines in the
# environment variable ZELBO_FBSERVER_CONF are added to its firebird.conf (a
# benchmark's experiment: a larger page cache, a trace).
set -euo pipefail
[[ $# -eq 4 ]] || { echo "uso: $0 PASTA PORTA USUÁRIO SENHA" >&2; exit 2; }
DIR="$1" PORT="$2" USER_NAME="$3" PASSWORD="$4"
SERVER=/usr/sbin/firebird
LIBDIR=/usr/lib/x86_64-linux-gnu/firebird/3.0
[[ -x "$SERVER" && -d "$LIBDIR/plugins" ]] || { echo "$0: servidor Firebird não instalado (pacote firebird3.0-server)" >&2; exit 1; }

rm -rf "$DIR"
mkdir -p "$DIR/root" "$DIR/lock" "$DIR/tmp"
DIR="$(cd "$DIR" && pwd)"
for f in plugins intl UDF lib firebird.msg plugins.conf; do
    ln -s "$LIBDIR/$f" "$DIR/root/$f"
done
cat > "$DIR/root/firebird.conf" <<CONF
RemoteServicePort = $PORT
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $DIR/security3.fdb
IpcName = zelbo_test_$PORT
ServerMode = Super
CONF
[[ -z "${ZELBO_FBSERVER_CONF:-}" ]] || printf '%s\n' "$ZELBO_FBSERVER_CONF" >> "$DIR/root/firebird.conf"
: > "$DIR/root/databases.conf"

export FIREBIRD="$DIR/root" FIREBIRD_LOCK="$DIR/lock" FIREBIRD_TMP="$DIR/tmp"
quoted="${PASSWORD//\'/\'\'}"
isql-fb -q -bail -user SYSDBA >/dev/null <<SQL
CREATE DATABASE '$DIR/security3.fdb';
CREATE USER $USER_NAME PASSWORD '$quoted' USING PLUGIN Srp;
COMMIT;
SQL
exec "$SERVER"
