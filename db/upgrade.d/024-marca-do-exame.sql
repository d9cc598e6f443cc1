-- A change of an exam that changes what it says of the donations (marked
-- or unmarked "Resultado positivo/alterado bloqueia a emissão", taken in or
-- out of use, another default, added or removed) judges their components
-- again by the serology's rule (SOROLOGIA_ESTADO), only those whose finding
-- it may change: the donations with a result of it other than "NEG" or
-- "NOR" (every rule accepts those two), found through an index of exactly
-- those results instead of every result of the exam ever typed, and, where
-- a missing row holds or held (a default other than "NEG" or "NOR"), the
-- kept stock components of donations without a row of it. The index keeps
-- each such result under its exam and its own code in one number (the
-- exam times 2^31, plus the code), so that the exam's results are one
-- range of it, read in the order of their code.
--
-- On a site with years of results that still takes seconds, and a
-- component judged inside the change stays locked to the other
-- workstations until its end: the exam register therefore asks for the
-- change alone (the transaction's context variable ZELBO_MARCA_EM_LOTES),
-- which records that the exam's components are to be judged again
-- (ESTOQUE_EXAME_PENDENTE), and then has ESTOQUE_EXAME_REAVALIA judge them
-- a few at a time, each call in a transaction of its own that records how
-- far it got: a component is locked only while its own few are judged. A
-- cut anywhere leaves the record of what is still to judge; while one is
-- left, the stock view counts from the components themselves, and the
-- exam register finishes it when it opens. Any other change (a database
-- tool's, the register's save of the other fields) judges them all inside
-- it. Each part looks first or makes again, so the step can run again.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_SOROLOGIA_NAO_NEGATIVA')) THEN
    EXECUTE STATEMENT 'CREATE INDEX IX_SOROLOGIA_NAO_NEGATIVA ON SOROLOGIA_REAGENTE COMPUTED BY '
      || '(CASE WHEN UPPER(TRIM(RESULTADO)) IN (''NEG'', ''NOR'') THEN NULL ELSE EXAME * 2147483648 + CODIGO END)';
  -- RESULTADO: the code of the last result whose donation was judged
  -- again, -1 once they all were; BOLSA: the last kept component without a
  -- row of the exam judged again, when SEM_LINHA says those are judged too.
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ESTOQUE_EXAME_PENDENTE')) THEN
    EXECUTE STATEMENT 'CREATE TABLE ESTOQUE_EXAME_PENDENTE (
        EXAME                          INTEGER NOT NULL,
        RESULTADO                      INTEGER DEFAULT 0 NOT NULL,
        BOLSA                          INTEGER DEFAULT 0 NOT NULL,
        SEM_LINHA                      SMALLINT DEFAULT 0 NOT NULL,
        CONSTRAINT PK_ESTOQUE_EXAME_PENDENTE PRIMARY KEY (EXAME))';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- The next N of the exam's components still to judge: first those of the
-- donations whose result of it is other than "NEG" or "NOR", in the order
-- of the result's code (each condition on the results is the index's
-- expression word for word, so that the engine reads the index), then,
-- where SEM_LINHA asks, the kept ones of donations without a row of it.
-- The record goes when none is left.
CREATE OR ALTER PROCEDURE ESTOQUE_EXAME_REAVALIA (EXAME INTEGER, N INTEGER)
AS
DECLARE VARIABLE FEITO INTEGER;
DECLARE VARIABLE FEITA_BOLSA INTEGER;
DECLARE VARIABLE SEM_LINHA SMALLINT;
DECLARE VARIABLE RESULTADO INTEGER;
DECLARE VARIABLE DOACAO INTEGER;
DECLARE VARIABLE BOLSA INTEGER;
DECLARE VARIABLE CONTA INTEGER = 0;
BEGIN
  -- Locked: two workstations finishing the same change take turns.
  SELECT RESULTADO, BOLSA, SEM_LINHA FROM ESTOQUE_EXAME_PENDENTE WHERE EXAME = :EXAME WITH LOCK
    INTO :FEITO, :FEITA_BOLSA, :SEM_LINHA;
  IF (ROW_COUNT = 0) THEN
    EXIT;
  IF (FEITO >= 0) THEN
  BEGIN
    FOR SELECT SR.CODIGO, SR.DOACAO FROM SOROLOGIA_REAGENTE SR
        WHERE (CASE WHEN UPPER(TRIM(SR.RESULTADO)) IN ('NEG', 'NOR') THEN NULL
                    ELSE SR.EXAME * 2147483648 + SR.CODIGO END)
              BETWEEN :EXAME * 2147483648 + :FEITO + 1 AND :EXAME * 2147483648 + 2147483647
        ORDER BY (CASE WHEN UPPER(TRIM(SR.RESULTADO)) IN ('NEG', 'NOR') THEN NULL
                       ELSE SR.EXAME * 2147483648 + SR.CODIGO END)
        ROWS :N
        INTO :RESULTADO, :DOACAO DO
    BEGIN
      FOR SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO = :DOACAO INTO :BOLSA DO
        EXECUTE PROCEDURE ESTOQUE_AVALIA(:BOLSA);
      CONTA = CONTA + 1;
      FEITO = RESULTADO;
    END
    IF (CONTA = N) THEN
      UPDATE ESTOQUE_EXAME_PENDENTE SET RESULTADO = :FEITO WHERE EXAME = :EXAME;
    ELSE IF (SEM_LINHA = 0) THEN
      DELETE FROM ESTOQUE_EXAME_PENDENTE WHERE EXAME = :EXAME;
    ELSE
      UPDATE ESTOQUE_EXAME_PENDENTE SET RESULTADO = -1 WHERE EXAME = :EXAME;
    EXIT;
  END
  -- A missing row holds only a component kept in stock, so no other can
  -- change.
  FOR SELECT EB.BOLSA_ESTOQUE FROM ESTOQUE_BOLSA EB INNER JOIN BOLSA_ESTOQUE BE ON BE.CODIGO = EB.BOLSA_ESTOQUE
      WHERE EB.BOLSA_ESTOQUE > :FEITA_BOLSA AND BE.DOACAO IS NOT NULL
        AND NOT EXISTS (SELECT 1 FROM SOROLOGIA_REAGENTE SR WHERE SR.DOACAO = BE.DOACAO AND SR.EXAME = :EXAME)
      ORDER BY EB.BOLSA_ESTOQUE
      ROWS :N
      INTO :BOLSA DO
  BEGIN
    EXECUTE PROCEDURE ESTOQUE_AVALIA(:BOLSA);
    CONTA = CONTA + 1;
    FEITA_BOLSA = BOLSA;
  END
  IF (CONTA = N) THEN
    UPDATE ESTOQUE_EXAME_PENDENTE SET BOLSA = :FEITA_BOLSA WHERE EXAME = :EXAME;
  ELSE
    DELETE FROM ESTOQUE_EXAME_PENDENTE WHERE EXAME = :EXAME;
END^

-- One trigger judges an exam's change: step 020's, which judged the
-- rejecting rows alone, goes (committed apart from the trigger below: two
-- changes of the exam's triggers in one transaction conflict).
EXECUTE BLOCK AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'ESTOQUE_EXAME_AU')) THEN
    EXECUTE STATEMENT 'DROP TRIGGER ESTOQUE_EXAME_AU';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- What the change may alter: the rows that reject (the mark, active exam
-- or not), those not done (the mark of an active exam), a missing row (the
-- mark of an active exam whose default is not "NEG" nor "NOR"). A change
-- after another not yet judged starts it over, or judges it all.
CREATE OR ALTER TRIGGER ESTOQUE_EXAME_PENDENTE FOR EXAME ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 11 AS
DECLARE VARIABLE EXAME INTEGER;
DECLARE VARIABLE MARCA_ANTES SMALLINT = 0;
DECLARE VARIABLE MARCA_DEPOIS SMALLINT = 0;
DECLARE VARIABLE ANTES SMALLINT = 0;
DECLARE VARIABLE DEPOIS SMALLINT = 0;
DECLARE VARIABLE SEM_LINHA SMALLINT;
BEGIN
  -- ANTES, DEPOIS: 0 the exam holds nothing; 1 a row not done holds; 2 so
  -- does a missing row.
  IF (UPDATING OR DELETING) THEN
  BEGIN
    EXAME = OLD.CODIGO;
    MARCA_ANTES = IIF(COALESCE(OLD.BLOQUEIA_CARTEIRA, 0) <> 0, 1, 0);
    IF (MARCA_ANTES = 1 AND OLD.SITUACAO = 'Ativo') THEN
      ANTES = IIF(SOROLOGIA_JUIZO(OLD.RESULTADO_PADRAO) = 0, 1, 2);
  END
  IF (INSERTING OR UPDATING) THEN
  BEGIN
    EXAME = NEW.CODIGO;
    MARCA_DEPOIS = IIF(COALESCE(NEW.BLOQUEIA_CARTEIRA, 0) <> 0, 1, 0);
    IF (MARCA_DEPOIS = 1 AND NEW.SITUACAO = 'Ativo') THEN
      DEPOIS = IIF(SOROLOGIA_JUIZO(NEW.RESULTADO_PADRAO) = 0, 1, 2);
  END
  IF (MARCA_ANTES = MARCA_DEPOIS AND ANTES = DEPOIS) THEN
    EXIT;
  SEM_LINHA = IIF(ANTES <> DEPOIS AND (ANTES = 2 OR DEPOIS = 2), 1, 0);
  SEM_LINHA = MAXVALUE(SEM_LINHA, COALESCE((SELECT SEM_LINHA FROM ESTOQUE_EXAME_PENDENTE WHERE EXAME = :EXAME), 0));
  UPDATE OR INSERT INTO ESTOQUE_EXAME_PENDENTE (EXAME, RESULTADO, BOLSA, SEM_LINHA)
    VALUES (:EXAME, 0, 0, :SEM_LINHA) MATCHING (EXAME);
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELBO_MARCA_EM_LOTES') IS DISTINCT FROM '1') THEN
    WHILE (EXISTS (SELECT 1 FROM ESTOQUE_EXAME_PENDENTE WHERE EXAME = :EXAME)) DO
      EXECUTE PROCEDURE ESTOQUE_EXAME_REAVALIA(:EXAME, 2147483647);
END^

SET TERM ; ^
COMMIT;
