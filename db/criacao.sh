# Whether db/create finished a database, for db/create and db/upgrade
# (sourced by both). Through a server db/create makes each database under
# its own name, and a run cut short (killed, the server or the network
# gone) leaves it there half made: tables without the administrator, a main
# database with some of its steps. So each database it makes there gets
# first an empty table, CRIACAO_CONCLUIDA, and last its row: in Kq.fdb in the
# transaction that writes the administrator. Locally a database is made
# under another name and renamed once whole, and carries no such table; so
# does one an earlier version made: either is finished, unless it holds no
# table at all (a creation cut before its first).
# The caller sets ISQL and has quoted() and target().

CRIACAO_TABELA="CREATE TABLE CRIACAO_CONCLUIDA (DATA TIMESTAMP NOT NULL); COMMIT;"
CRIACAO_FEITA="INSERT INTO CRIACAO_CONCLUIDA (DATA) VALUES (CURRENT_TIMESTAMP);"

# The table whose rows only a site writes in each database: one cut short
# that has any was used meanwhile, and is not made again over them.
criacao_dados() {
    case "$1" in
        Zelbo.fdb | ZelboTeste.fdb | ZelboFoto.fdb) echo DOADOR ;;
        Kq.fdb) echo USUARIO ;;
        KqCep.fdb) echo LOGRADOURO ;;
    esac
}

# The statements that print how db/create left the database the session is
# connected to (its file name the argument), as "<NAME|STATE>": pronto
# (finished), incompleto (cut short, nothing of a site's in it) or com-dados
# (cut short, and a site wrote to it).
criacao_sql() {
    local table
    table="$(criacao_dados "$1")"
    cat <<SQL
SET HEADING OFF;
SET TERM ^ ;
EXECUTE BLOCK RETURNS (ESTADO VARCHAR(100)) AS
  DECLARE VARIABLE N INTEGER = 0;
BEGIN
  ESTADO = 'pronto';
  IF (EXISTS (SELECT 1 FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = 'CRIACAO_CONCLUIDA')) THEN
    EXECUTE STATEMENT 'SELECT COUNT(*) FROM CRIACAO_CONCLUIDA' INTO N;
  ELSE IF (EXISTS (SELECT 1 FROM RDB\$RELATIONS WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0)) THEN
    N = 1;
  IF (N = 0) THEN
  BEGIN
    ESTADO = 'incompleto';
    IF (EXISTS (SELECT 1 FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = '$table')) THEN
    BEGIN
      EXECUTE STATEMENT 'SELECT COUNT(*) FROM (SELECT FIRST 1 1 AS UM FROM "$table")' INTO N;
      IF (N > 0) THEN ESTADO = 'com-dados';
    END
  END
  ESTADO = '<$1|' || ESTADO || '>';
  SUSPEND;
END^
SET TERM ; ^
SQL
}

# How db/create left each database of the arguments (file names), one line
# "NAME|STATE" each (criacao_sql). One isql for them all; a database that
# cannot be opened (absent, held) is left out.
criacao_estados() {
    local name arg
    # A database that cannot be opened must not end the others' session.
    local -a isql=()
    for arg in "${ISQL[@]}"; do [[ "$arg" == -bail ]] || isql+=("$arg"); done
    for name; do
        echo "CONNECT $(quoted "$(target "$name")");"
        criacao_sql "$name"
    done | "${isql[@]}" 2>/dev/null | sed -n 's/^ *<\([^|>]*|[a-z-]*\)> *$/\1/p'
    return 0
}

# The databases of the arguments db/create left unfinished, one a line
# "NAME|STATE" (incompleto or com-dados).
criacao_interrompidos() {
    criacao_estados "$@" | grep -v '|pronto$' || true
}
