-- An exam's date "required from" (EXAME.EXIGIDO_DESDE) only moves earlier
-- while the exam is marked "Resultado positivo/alterado bloqueia a
-- emissão" (step 047). "Marked" was read write by write, so one
-- transaction could unmark the exam with a later date and mark it again:
-- the date stood later, the mark as before, and the donations between the
-- two dates were spared an exam that had judged them. The rule now reads
-- the exam as it stood when the transaction first wrote it (its mark and
-- date, kept in EXAME_MARCA_TRANSACAO, a table of the transaction's own
-- that only the trigger writes): marked then and marked after a write, the
-- date is that one or earlier, or none.
-- The register's way stays: unmarking in one save and marking from a date
-- in another, each asked. Every change of the mark is now recorded in
-- EXAME_EXIGIDO_ALTERACAO beside the date's (the date as it stands when
-- only the mark changed), so both saves are there to read.
-- Each part looks first or makes again, so the step can run again.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'EXAME_MARCA_TRANSACAO')) THEN
    EXECUTE STATEMENT 'CREATE GLOBAL TEMPORARY TABLE EXAME_MARCA_TRANSACAO (
        TRANSACAO                      BIGINT NOT NULL,
        EXAME                          INTEGER NOT NULL,
        MARCADO                        SMALLINT NOT NULL,
        EXIGIDO_DESDE                  DATE) ON COMMIT DELETE ROWS';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_EXAME_MARCA_TRANSACAO')) THEN
    EXECUTE STATEMENT 'CREATE INDEX IX_EXAME_MARCA_TRANSACAO ON EXAME_MARCA_TRANSACAO (EXAME, TRANSACAO)';
END^

CREATE OR ALTER TRIGGER EXAME_MARCA_TRANSACAO_FIXA FOR EXAME_MARCA_TRANSACAO ACTIVE
BEFORE UPDATE OR DELETE POSITION 0 AS
BEGIN
  EXCEPTION E_DATA_FIXA 'A marca dos exames no início desta transação não se altera nem se apaga.';
END^

CREATE OR ALTER TRIGGER EXAME_EXIGIDO_ANTES FOR EXAME ACTIVE BEFORE UPDATE POSITION 6 AS
DECLARE VARIABLE MARCADO SMALLINT;
DECLARE VARIABLE DESDE DATE;
BEGIN
  MARCADO = NULL;
  SELECT MARCADO, EXIGIDO_DESDE FROM EXAME_MARCA_TRANSACAO WHERE EXAME = OLD.CODIGO AND TRANSACAO = CURRENT_TRANSACTION
    INTO :MARCADO, :DESDE;
  IF (MARCADO IS NULL) THEN
  BEGIN
    MARCADO = IIF(COALESCE(OLD.BLOQUEIA_CARTEIRA, 0) <> 0, 1, 0);
    DESDE = OLD.EXIGIDO_DESDE;
    INSERT INTO EXAME_MARCA_TRANSACAO (TRANSACAO, EXAME, MARCADO, EXIGIDO_DESDE)
      VALUES (CURRENT_TRANSACTION, OLD.CODIGO, :MARCADO, :DESDE);
  END
  IF (NEW.EXIGIDO_DESDE IS NOT DISTINCT FROM DESDE OR MARCADO = 0 OR COALESCE(NEW.BLOQUEIA_CARTEIRA, 0) = 0
      OR NEW.EXIGIDO_DESDE IS NULL OR NEW.EXIGIDO_DESDE < DESDE) THEN
    EXIT;
  EXCEPTION E_DATA_FIXA 'O exame ' || COALESCE(NULLIF(TRIM(NEW.DESCRICAO), ''), 'de código ' || NEW.CODIGO)
    || IIF(DESDE IS NULL, ' é exigido em todas as doações',
           ' é exigido nas doações de ' || CORTE_LIBERACAO_TEXTO(DESDE) || ' em diante')
    || ': enquanto ele está marcado "Resultado positivo/alterado bloqueia a emissão", essa data só passa a ser '
    || 'anterior, nunca ' || CORTE_LIBERACAO_TEXTO(NEW.EXIGIDO_DESDE)
    || ', que dispensaria dele doações que ele já julga.';
END^

CREATE OR ALTER TRIGGER EXAME_EXIGIDO_REGISTRADO FOR EXAME ACTIVE AFTER INSERT OR UPDATE POSITION 30 AS
BEGIN
  IF (INSERTING AND NEW.EXIGIDO_DESDE IS NULL AND COALESCE(NEW.BLOQUEIA_CARTEIRA, 0) = 0
      OR UPDATING AND NEW.EXIGIDO_DESDE IS NOT DISTINCT FROM OLD.EXIGIDO_DESDE
         AND IIF(COALESCE(NEW.BLOQUEIA_CARTEIRA, 0) <> 0, 1, 0) = IIF(COALESCE(OLD.BLOQUEIA_CARTEIRA, 0) <> 0, 1, 0)) THEN
    EXIT;
  INSERT INTO EXAME_EXIGIDO_ALTERACAO (DATA, EXAME, ANTES, DEPOIS, MARCADO_ANTES, MARCADO, TRANSACAO,
      CONEXAO_USUARIO, CONEXAO_ENDERECO, CONEXAO_PROCESSO)
    VALUES (CURRENT_TIMESTAMP, NEW.CODIGO, IIF(INSERTING, NULL, OLD.EXIGIDO_DESDE), NEW.EXIGIDO_DESDE,
      IIF(INSERTING, NULL, IIF(COALESCE(OLD.BLOQUEIA_CARTEIRA, 0) <> 0, 1, 0)),
      IIF(COALESCE(NEW.BLOQUEIA_CARTEIRA, 0) <> 0, 1, 0), CURRENT_TRANSACTION,
      CURRENT_USER, RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'), CONEXAO_PROCESSO());
END^

SET TERM ; ^
COMMIT;

GRANT SELECT, INSERT ON EXAME_MARCA_TRANSACAO TO TRIGGER EXAME_EXIGIDO_ANTES;
GRANT USAGE ON EXCEPTION E_DATA_FIXA TO TRIGGER EXAME_MARCA_TRANSACAO_FIXA;
COMMIT;
