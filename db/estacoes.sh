# The desks' database user, for db/create and db/upgrade (sourced by both).
# The desks connect as a user that owns nothing: it reads and writes what the
# program reads and writes and nothing else (db/estacoes.sql says what).
# Its name is the site's choice, given as the owner's is: --estacoes-user
# (or ZELBO_ESTACOES_USER in the environment) and, through a server, its
# password by --estacoes-password (or ZELBO_ESTACOES_PASSWORD, which keeps
# it out of the process list). Without a name db/create uses ZELBO_ESTACAO
# and db/upgrade the one the main database keeps (USUARIO_ESTACOES).
# The embedded engine checks no password and keeps no users: there the
# rights are given to the name alone, which the workstations' INI names.
# The caller sets SRC, HOST, DIR and ISQL and has quoted() and target().

ESTACOES_PADRAO=ZELBO_ESTACAO

# Refuses a name that is not one plain Firebird identifier, or that is the
# owner's: the desks must never connect as the one who can change the
# structure. The first argument names the script in the message.
estacoes_confere() {
    [[ -n "${ZELBO_ESTACOES_USER:-}" ]] || return 0
    local nome="${ZELBO_ESTACOES_USER^^}"
    if [[ ! "$nome" =~ ^[A-Z][A-Z0-9_\$]{0,62}$ ]]; then
        echo "$1: o nome do usuário das estações (--estacoes-user) deve ter só letras sem acento, algarismos," \
             "_ e \$, começando por uma letra: $ZELBO_ESTACOES_USER" >&2
        return 1
    fi
    if [[ "$nome" == SYSDBA || "$nome" == "${ISC_USER^^}" || "$nome" == PUBLIC ]]; then
        echo "$1: o usuário das estações não pode ser o dono dos bancos ($nome): ele só lê e grava o que o" \
             "programa lê e grava. Escolha outro nome em --estacoes-user." >&2
        return 1
    fi
    ZELBO_ESTACOES_USER="$nome"
}

# The statements that give the desks' user (the argument, or the one the
# database keeps when empty) its rights in the database the session is
# connected to.
estacoes_sql() {
    if [[ -n "${1:-}" ]]; then
        cat <<SQL
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE VARIABLE X INTEGER;
BEGIN
  X = RDB\$SET_CONTEXT('USER_SESSION', 'ZELBO_ESTACOES', '$1');
END^
SET TERM ; ^
SQL
    fi
    echo "INPUT $(quoted "$SRC/estacoes.sql");"
}

# The desks' user the database keeps, between < and >, after
# estacoes_sql.
estacoes_nome_sql() {
    echo "SET HEADING OFF;"
    echo "SELECT '<' || TRIM(NOME) || '>' FROM USUARIO_ESTACOES WHERE CODIGO = 1;"
}

# The desks' user the first of the main databases named (file names) that
# answers keeps, and that database: "NAME|DATABASE"; nothing when none does.
estacoes_guardado() {
    local name line kept='^ *[<]([A-Z][A-Z0-9_$]*)[>] *$'
    for name; do
        while IFS= read -r line; do
            if [[ "$line" =~ $kept ]]; then
                echo "${BASH_REMATCH[1]}|$name"
                return 0
            fi
        done < <({ echo "CONNECT $(quoted "$(target "$name")");"; estacoes_nome_sql; } | "${ISQL[@]}" 2>/dev/null || true)
    done
    return 0
}

# Through a server, makes the desks' user (the first argument) there, or
# gives it the password of --estacoes-password when it exists; without one
# a user that exists keeps its own, and one that does not is named as
# missing. Said in words for the staff; never fails the run (the rights are
# given to the name all the same). The second argument is a database of the
# server to attach to, the third the script's name for its messages. The
# user given its password is left in ESTACOES_SENHA_POSTA.
ESTACOES_SENHA_POSTA=""
estacoes_usuario() {
    local nome="$1" banco="$2" quem="$3" saida senha="${ZELBO_ESTACOES_PASSWORD:-}"
    [[ -n "$HOST" ]] || return 0
    if [[ -n "$senha" ]]; then
        if saida="$(printf 'CONNECT %s;\nCREATE OR ALTER USER %s PASSWORD %s;\nCOMMIT;\n' \
                        "$(quoted "$(target "$banco")")" "$nome" "$(quoted "$senha")" \
                    | "${ISQL[@]}" 2>&1)"; then
            echo "$quem: o usuário das estações $nome tem no servidor $HOST a senha de --estacoes-password."
            ESTACOES_SENHA_POSTA="$nome"
        else
            echo "$quem: não foi possível criar o usuário das estações $nome no servidor $HOST (só o SYSDBA ou" \
                 "um administrador do servidor o cria): $(paste -sd' ' <<<"$saida")" >&2
        fi
        return 0
    fi
    saida="$(printf 'CONNECT %s;\nSET HEADING OFF;\nSELECT %s || COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = %s;\n' \
                 "$(quoted "$(target "$banco")")" "'<usuario '" "$(quoted "$nome")" | "${ISQL[@]}" 2>&1)" || true
    grep -q '<usuario 1' <<<"$saida" && return 0
    echo "$quem: o usuário das estações $nome não existe no servidor $HOST (ou o usuário $ISC_USER não vê os" \
         "usuários do servidor): os direitos foram dados ao nome, mas as estações só entram com ele depois que" \
         "ele for criado. Rode $quem de novo com --estacoes-password SENHA (ou ZELBO_ESTACOES_PASSWORD) como" \
         "SYSDBA." >&2
}

# What the desks' user may do, in words, once its rights were given in the
# databases named (the second argument on).
estacoes_dito() {
    local quem="$1" nome="$2"
    shift 2
    local bancos="$*"
    echo "$quem: o usuário das estações $nome lê e grava em ${bancos// /, } só o que o programa lê e grava" \
         "(sem alterar a estrutura dos bancos nem os registros que só eles escrevem). As estações se conectam" \
         "com ele: UserName=$nome no Zelbo.ini; a senha do dono dos bancos fica só com quem roda db/create e" \
         "db/upgrade."
}

# db/upgrade: gives the desks' user its rights in the main database named
# (the user the run was given, else the one the database keeps, else the
# default), in the run's session on it (after its steps, had or not), and
# keeps its name for the other databases. Uses db/upgrade's claim, ask and
# failed.
ESTACOES_NOME=""
ESTACOES_BANCOS=()
estacoes_principal() {
    local name="$1"
    { claim; estacoes_sql "${ESTACOES_NOME:-${ZELBO_ESTACOES_USER:-}}"; estacoes_nome_sql; } >"$WORK/estacoes.sql"
    : >"$WORK/estacoes.err"
    if ! ask "$name" "$WORK/estacoes.sql" "$WORK/estacoes.err" || [[ -z "$ASKED" ]]; then
        failed "$name" "$WORK/estacoes.err" "$name: não foi possível dar ao usuário das estações os seus direitos"
        return 1
    fi
    ESTACOES_NOME="$ASKED"
    ESTACOES_BANCOS+=("$name")
}

# db/upgrade, after the main databases: the same user's rights in the
# security, photo and postal-code databases beside them (the security
# database gets again the trigger that keeps a user's employee), the user
# made on the server, and what the user may do, said once. A database the
# server does not have is left out; one that fails is said, and fails the
# run.
estacoes_demais() {
    local name rc=0
    [[ -n "$ESTACOES_NOME" ]] || return 0
    for name in Kq.fdb ZelboFoto.fdb KqCep.fdb; do
        [[ -n "$HOST" || -e "$DIR/$name" ]] || continue
        { [[ "$name" != Kq.fdb ]] || echo "INPUT $(quoted "$SRC/usuario-funcionario.sql");"
          estacoes_sql "$ESTACOES_NOME"; } >"$WORK/estacoes.sql"
        if ! run_isql "$name" "$WORK/estacoes.sql" "$WORK/estacoes.err"; then
            absent "$(cat "$WORK/estacoes.err")" && continue
            failed "$name" "$WORK/estacoes.err" "$name: não foi possível dar ao usuário das estações os seus direitos"
            rc=1
            continue
        fi
        ESTACOES_BANCOS+=("$name")
    done
    [[ "$ESTACOES_SENHA_POSTA" == "$ESTACOES_NOME" ]] \
        || estacoes_usuario "$ESTACOES_NOME" "${ESTACOES_BANCOS[0]}" db/upgrade
    estacoes_dito db/upgrade "$ESTACOES_NOME" "${ESTACOES_BANCOS[@]}"
    return "$rc"
}
