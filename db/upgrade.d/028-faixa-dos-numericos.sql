-- Every NUMERIC and DECIMAL column of fewer than 18 digits holds no more
-- digits than it declares, whoever writes it (the program, a database tool,
-- an import): the engine keeps such a column in a whole number of its
-- storage and checks only that, so a NUMERIC(6,3) would take 1030.5 without
-- a word. Each gets a check of its declared range, CHECK ("COLUNA" BETWEEN
-- -999.999 AND 999.999), named CK_<column>_<digits>_<places>: the program
-- reads the field and its range from that name when the check refuses a
-- value (platform/db/ErroBanco). A name another constraint holds, or longer
-- than the engine takes, is cut and numbered (CK_<column>_6_3$2…). A column
-- has its check when a check of its table reads exactly so.
-- The engine does not check the rows already stored when a check is added:
-- each table is read once, and a column whose stored values all fit gets
-- its check here; the values of the others are named (table, key, column
-- and value), none changed, and the step stops until they are set right,
-- when the next run adds the rest. Every part looks first and adds only what
-- is missing.

SET TERM ^ ;

-- The columns still without the check of their range, with the check, the
-- condition a value outside it meets, and the range as a person reads it.
CREATE OR ALTER PROCEDURE ATUALIZACAO_FAIXAS_FALTANDO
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
        INTO :TABELA, :COLUNA, :POSICAO, :DIGITOS, :CASAS DO
  BEGIN
    -- The greatest value, as a literal: 999.999 for (6,3), 0.99 for (2,2).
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
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- One read of each table that lacks a check: a mark per column, 1 where a
-- stored value is outside its range; each column marked 0 gets its check.
EXECUTE BLOCK AS
  DECLARE VARIABLE TABELA VARCHAR(63);
  DECLARE VARIABLE COLUNA VARCHAR(63);
  DECLARE VARIABLE DIGITOS INTEGER;
  DECLARE VARIABLE CASAS INTEGER;
  DECLARE VARIABLE VERIFICACAO VARCHAR(300);
  DECLARE VARIABLE FORA VARCHAR(300);
  DECLARE VARIABLE LEITURA VARCHAR(8000);
  DECLARE VARIABLE MARCAS VARCHAR(1000);
  DECLARE VARIABLE I INTEGER;
  DECLARE VARIABLE SUFIXO VARCHAR(40);
  DECLARE VARIABLE NOME VARCHAR(63);
  DECLARE VARIABLE N INTEGER;
BEGIN
  FOR SELECT DISTINCT TABELA FROM ATUALIZACAO_FAIXAS_FALTANDO INTO :TABELA DO
  BEGIN
    LEITURA = NULL;
    FOR SELECT FORA FROM ATUALIZACAO_FAIXAS_FALTANDO WHERE TABELA = :TABELA ORDER BY POSICAO, COLUNA INTO :FORA DO
      LEITURA = COALESCE(LEITURA || ' || ', 'SELECT ') || 'COALESCE(MAX(IIF(' || FORA || ', 1, 0)), 0)';
    EXECUTE STATEMENT LEITURA || ' FROM "' || REPLACE(TABELA, '"', '""') || '"' INTO :MARCAS;
    I = 0;
    FOR SELECT COLUNA, DIGITOS, CASAS, VERIFICACAO FROM ATUALIZACAO_FAIXAS_FALTANDO WHERE TABELA = :TABELA
        ORDER BY POSICAO, COLUNA INTO :COLUNA, :DIGITOS, :CASAS, :VERIFICACAO DO
    BEGIN
      I = I + 1;
      IF (SUBSTRING(MARCAS FROM I FOR 1) = '0') THEN
      BEGIN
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
      END
    END
  END
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- What is left out of range, named by table, key, column and value; the
-- list holds as many as fit, each whole, and how many more.
EXECUTE BLOCK AS
  DECLARE VARIABLE TABELA VARCHAR(63);
  DECLARE VARIABLE COLUNA VARCHAR(63);
  DECLARE VARIABLE FORA VARCHAR(300);
  DECLARE VARIABLE FAIXA VARCHAR(100);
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
  FOR SELECT DISTINCT TABELA FROM ATUALIZACAO_FAIXAS_FALTANDO INTO :TABELA DO
  BEGIN
    -- The key as a person finds the row: each column of the primary key
    -- and its value.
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
    CONDICAO = NULL;
    VALORES = NULL;
    FOR SELECT COLUNA, FORA, FAIXA FROM ATUALIZACAO_FAIXAS_FALTANDO WHERE TABELA = :TABELA
        ORDER BY POSICAO, COLUNA INTO :COLUNA, :FORA, :FAIXA DO
    BEGIN
      CONDICAO = COALESCE(CONDICAO || ' OR ', '') || '(' || FORA || ')';
      VALORES = COALESCE(VALORES || ' || ', '') || 'IIF(' || FORA || ', '', ' || REPLACE(COLUNA, '''', '''''')
                || ' '' || REPLACE(CAST("' || REPLACE(COLUNA, '"', '""') || '" AS VARCHAR(40)), ''.'', '','') || '' ('
                || FAIXA || ')'', '''')';
    END
    FOR EXECUTE STATEMENT 'SELECT ''' || REPLACE(TABELA, '''', '''''') || ' '' || '
                          || COALESCE(CHAVE, '''sem chave primária''') || ' || '': '' || SUBSTRING(' || VALORES
                          || ' FROM 3) FROM "' || REPLACE(TABELA, '"', '""') || '" WHERE ' || CONDICAO
                          || COALESCE(' ORDER BY ' || ORDEM, '')
        INTO :ITEM DO
    BEGIN
      LINHAS = LINHAS + 1;
      -- Whole items only, in bytes: the message stays under the engine's
      -- limit whatever the names.
      IF (MAIS = 0 AND OCTET_LENGTH(LISTA) + OCTET_LENGTH(ITEM) + 2 <= 600) THEN
        LISTA = IIF(LISTA = '', ITEM, LISTA || '; ' || ITEM);
      ELSE
        MAIS = MAIS + 1;
    END
  END
  IF (LINHAS > 0) THEN
    EXCEPTION E_ATUALIZACAO_BANCO 'Há valores guardados fora da faixa que a coluna declara (' || LINHAS
              || IIF(LINHAS = 1, ' linha', ' linhas') || '; tabela, chave, coluna e valor): ' || LISTA
              || IIF(MAIS > 0, ' e mais ' || MAIS, '') || '. Nenhum foi alterado, e as outras colunas já '
              || 'recusam um valor fora da sua faixa. Corrija cada um (um valor dentro da faixa, ou vazio), por '
              || 'exemplo com um UPDATE no isql-fb, e rode db/upgrade de novo: ele acrescenta a verificação das '
              || 'colunas restantes.';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'ATUALIZACAO_FAIXAS_FALTANDO')) THEN
    EXECUTE STATEMENT 'DROP PROCEDURE ATUALIZACAO_FAIXAS_FALTANDO';
END^

SET TERM ; ^
COMMIT;
