-- Every run, after the steps: each NUMERIC and DECIMAL column of fewer than
-- 18 digits has the check of the range it declares now (step 028 gave one
-- to the columns there were then): a column a site added, or one whose
-- type was changed since, gets its check here, and a check of an earlier
-- range of the column (CHECK ("COLUNA" BETWEEN -999.999 AND 999.999), as
-- this and step 028 write them) gives way to the one of its range, in the
-- same transaction. Named as step 028 names them. The engine does not check
-- the rows already stored when a check is added: a table is read once, and
-- only where a column lacks its check; a column whose stored values do not
-- all fit keeps what it had, and its values are named (table, key, column
-- and value), none changed, until they are set right and the next run adds
-- the check. With nothing to add it reads only the catalogue.
-- Each row selected between < and > is said by the run.

SET HEADING OFF;
SET TERM ^ ;

EXECUTE BLOCK RETURNS (LINHA VARCHAR(1500)) AS
  -- The columns of a table (all tables when NULL) without the check of
  -- their range, with the check, the condition a value outside it meets,
  -- and the range as a person reads it.
  DECLARE PROCEDURE FALTANDO (QUAL VARCHAR(63))
  RETURNS (TABELA VARCHAR(63), COLUNA VARCHAR(63), POSICAO INTEGER, DIGITOS INTEGER, CASAS INTEGER,
           VERIFICACAO VARCHAR(300), FORA VARCHAR(300), FAIXA VARCHAR(100))
  AS
    DECLARE VARIABLE LIMITE VARCHAR(40);
    DECLARE VARIABLE NOME VARCHAR(200);
  BEGIN
    FOR SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), RF.RDB$FIELD_POSITION,
               F.RDB$FIELD_PRECISION, -F.RDB$FIELD_SCALE
          FROM RDB$RELATION_FIELDS RF
          JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME
          JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
          WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL
            AND COALESCE(R.RDB$RELATION_TYPE, 0) IN (0, 4, 5) AND F.RDB$COMPUTED_BLR IS NULL
            AND F.RDB$FIELD_TYPE IN (7, 8, 16) AND F.RDB$FIELD_SUB_TYPE IN (1, 2)
            AND F.RDB$FIELD_PRECISION BETWEEN 1 AND 17
            AND (:QUAL IS NULL OR RF.RDB$RELATION_NAME = :QUAL)
          INTO :TABELA, :COLUNA, :POSICAO, :DIGITOS, :CASAS DO
    BEGIN
      LIMITE = IIF(DIGITOS > CASAS, LPAD('', DIGITOS - CASAS, '9'), '0')
               || IIF(CASAS > 0, '.' || LPAD('', CASAS, '9'), '');
      NOME = '"' || REPLACE(COLUNA, '"', '""') || '"';
      VERIFICACAO = 'CHECK (' || NOME || ' BETWEEN -' || LIMITE || ' AND ' || LIMITE || ')';
      FORA = NOME || ' NOT BETWEEN -' || LIMITE || ' AND ' || LIMITE;
      FAIXA = 'de -' || REPLACE(LIMITE, '.', ',') || ' a ' || REPLACE(LIMITE, '.', ',');
      IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS RC
                      JOIN RDB$CHECK_CONSTRAINTS CC ON CC.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME
                      JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = CC.RDB$TRIGGER_NAME
                      WHERE RC.RDB$RELATION_NAME = :TABELA AND RC.RDB$CONSTRAINT_TYPE = 'CHECK'
                        AND T.RDB$TRIGGER_SOURCE = :VERIFICACAO)) THEN
        SUSPEND;
    END
  END

  DECLARE VARIABLE TABELA VARCHAR(63);
  DECLARE VARIABLE COLUNA VARCHAR(63);
  DECLARE VARIABLE DIGITOS INTEGER;
  DECLARE VARIABLE CASAS INTEGER;
  DECLARE VARIABLE VERIFICACAO VARCHAR(300);
  DECLARE VARIABLE FORA VARCHAR(300);
  DECLARE VARIABLE FAIXA VARCHAR(100);
  DECLARE VARIABLE LEITURA VARCHAR(8000);
  DECLARE VARIABLE MARCAS VARCHAR(1000);
  DECLARE VARIABLE I INTEGER;
  DECLARE VARIABLE PREFIXO VARCHAR(300);
  DECLARE VARIABLE ANTIGA VARCHAR(63);
  DECLARE VARIABLE FONTE VARCHAR(300);
  DECLARE VARIABLE RESTO VARCHAR(300);
  DECLARE VARIABLE OUTRO VARCHAR(40);
  DECLARE VARIABLE ANTES VARCHAR(100);
  DECLARE VARIABLE SUFIXO VARCHAR(40);
  DECLARE VARIABLE NOME VARCHAR(63);
  DECLARE VARIABLE N INTEGER;
  DECLARE VARIABLE CAMPO VARCHAR(63);
  DECLARE VARIABLE CHAVE VARCHAR(2000);
  DECLARE VARIABLE ORDEM VARCHAR(2000);
  DECLARE VARIABLE CONDICAO VARCHAR(8000);
  DECLARE VARIABLE VALORES VARCHAR(8000);
  DECLARE VARIABLE ITEM VARCHAR(2000);
  DECLARE VARIABLE LISTA VARCHAR(600) = '';
  DECLARE VARIABLE MAIS INTEGER = 0;
  DECLARE VARIABLE LINHAS INTEGER = 0;
BEGIN
  FOR SELECT DISTINCT TABELA FROM FALTANDO(NULL) INTO :TABELA DO
  BEGIN
    -- One read of the table: a mark per column, 1 where a stored value is
    -- outside its range.
    LEITURA = NULL;
    FOR SELECT FORA FROM FALTANDO(:TABELA) ORDER BY POSICAO, COLUNA INTO :FORA DO
      LEITURA = COALESCE(LEITURA || ' || ', 'SELECT ') || 'COALESCE(MAX(IIF(' || FORA || ', 1, 0)), 0)';
    EXECUTE STATEMENT LEITURA || ' FROM "' || REPLACE(TABELA, '"', '""') || '"' INTO :MARCAS;
    I = 0;
    CONDICAO = NULL;
    VALORES = NULL;
    FOR SELECT COLUNA, DIGITOS, CASAS, VERIFICACAO, FORA, FAIXA FROM FALTANDO(:TABELA) ORDER BY POSICAO, COLUNA
        INTO :COLUNA, :DIGITOS, :CASAS, :VERIFICACAO, :FORA, :FAIXA DO
    BEGIN
      I = I + 1;
      IF (SUBSTRING(MARCAS FROM I FOR 1) = '0') THEN
      BEGIN
        -- The checks of an earlier range of this column go.
        ANTES = NULL;
        PREFIXO = 'CHECK ("' || REPLACE(COLUNA, '"', '""') || '" BETWEEN -';
        FOR SELECT DISTINCT TRIM(RC.RDB$CONSTRAINT_NAME), CAST(SUBSTRING(T.RDB$TRIGGER_SOURCE FROM 1 FOR 300) AS VARCHAR(300))
            FROM RDB$RELATION_CONSTRAINTS RC
            JOIN RDB$CHECK_CONSTRAINTS CC ON CC.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME
            JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = CC.RDB$TRIGGER_NAME
            WHERE RC.RDB$RELATION_NAME = :TABELA AND RC.RDB$CONSTRAINT_TYPE = 'CHECK'
              AND T.RDB$TRIGGER_SOURCE STARTING WITH :PREFIXO
            INTO :ANTIGA, :FONTE DO
        BEGIN
          RESTO = SUBSTRING(FONTE FROM CHAR_LENGTH(PREFIXO) + 1);
          OUTRO = LEFT(RESTO, POSITION(' AND ' IN RESTO) - 1);
          IF (POSITION(' AND ' IN RESTO) > 1 AND RESTO = OUTRO || ' AND ' || OUTRO || ')'
              AND OUTRO SIMILAR TO '(0|9+)(.9+)?') THEN
          BEGIN
            EXECUTE STATEMENT 'ALTER TABLE "' || REPLACE(TABELA, '"', '""') || '" DROP CONSTRAINT "'
                              || REPLACE(ANTIGA, '"', '""') || '"';
            ANTES = COALESCE(ANTES || ', ', '') || 'de -' || REPLACE(OUTRO, '.', ',') || ' a '
                    || REPLACE(OUTRO, '.', ',');
          END
        END
        SUFIXO = '_' || DIGITOS || '_' || CASAS;
        NOME = 'CK_' || COLUNA || SUFIXO;
        N = 1;
        WHILE (OCTET_LENGTH(NOME) > 31
               OR EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = :NOME)) DO
        BEGIN
          N = N + 1;
          NOME = 'CK_' || LEFT(COLUNA, 28 - CHAR_LENGTH(SUFIXO || '$' || N)) || SUFIXO || '$' || N;
        END
        EXECUTE STATEMENT 'ALTER TABLE "' || REPLACE(TABELA, '"', '""') || '" ADD CONSTRAINT "'
                          || REPLACE(NOME, '"', '""') || '" ' || VERIFICACAO;
        LINHA = '<' || TABELA || '.' || COLUNA || ' passou a recusar valores fora da faixa que declara'
                || IIF(ANTES IS NULL, ' (' || FAIXA || ').', ' agora (' || FAIXA || '), no lugar da anterior ('
                                                             || ANTES || ').') || '>';
        SUSPEND;
      END
      ELSE
      BEGIN
        CONDICAO = COALESCE(CONDICAO || ' OR ', '') || '(' || FORA || ')';
        VALORES = COALESCE(VALORES || ' || ', '') || 'IIF(' || FORA || ', '', ' || REPLACE(COLUNA, '''', '''''')
                  || ' '' || REPLACE(CAST("' || REPLACE(COLUNA, '"', '""') || '" AS VARCHAR(40)), ''.'', '','') || '' ('
                  || FAIXA || ')'', '''')';
      END
    END
    IF (CONDICAO IS NOT NULL) THEN
    BEGIN
      -- What is out of range, named by table, key, column and value, as
      -- many as fit, each whole, and how many more.
      CHAVE = NULL;
      ORDEM = NULL;
      FOR SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS RC
          JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME
          WHERE RC.RDB$RELATION_NAME = :TABELA AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'
          ORDER BY S.RDB$FIELD_POSITION INTO :CAMPO DO
      BEGIN
        CHAVE = COALESCE(CHAVE || ' || '', '' || ', '') || '''' || REPLACE(CAMPO, '''', '''''') || ' '' || "'
                || REPLACE(CAMPO, '"', '""') || '"';
        ORDEM = COALESCE(ORDEM || ', ', '') || '"' || REPLACE(CAMPO, '"', '""') || '"';
      END
      FOR EXECUTE STATEMENT 'SELECT ''' || REPLACE(TABELA, '''', '''''') || ' '' || '
                            || COALESCE(CHAVE, '''sem chave primária''') || ' || '': '' || SUBSTRING(' || VALORES
                            || ' FROM 3) FROM "' || REPLACE(TABELA, '"', '""') || '" WHERE ' || CONDICAO
                            || COALESCE(' ORDER BY ' || ORDEM, '')
          INTO :ITEM DO
      BEGIN
        LINHAS = LINHAS + 1;
        IF (MAIS = 0 AND OCTET_LENGTH(LISTA) + OCTET_LENGTH(ITEM) + 2 <= 600) THEN
          LISTA = IIF(LISTA = '', ITEM, LISTA || '; ' || ITEM);
        ELSE
          MAIS = MAIS + 1;
      END
    END
  END
  IF (LINHAS > 0) THEN
  BEGIN
    LINHA = '<Há valores guardados fora da faixa que a coluna declara (' || LINHAS
            || ' linha' || TRIM(IIF(LINHAS = 1, '', 's')) || '; tabela, chave, coluna e valor): ' || LISTA
            || IIF(MAIS > 0, ' e mais ' || MAIS, '') || '. Nenhum foi alterado, e as outras colunas já '
            || 'recusam um valor fora da sua faixa. Corrija cada um (um valor dentro da faixa, ou vazio), por '
            || 'exemplo com um UPDATE no isql-fb, e rode db/upgrade de novo: ele acrescenta a verificação das '
            || 'colunas restantes.>';
    SUSPEND;
  END
END^

SET TERM ; ^
COMMIT;
