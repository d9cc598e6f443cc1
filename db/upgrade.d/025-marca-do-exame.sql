-- An exam marked or unmarked "Resultado positivo/alterado bloqueia a
-- emissão" (EXAME.BLOQUEIA_CARTEIRA) judges again the components of the
-- donations whose result of it is other than "NEG" or "NOR" (every rule of
-- the stock accepts those two, so only these can change), found through an
-- index of exactly those results, instead of reading every result of the
-- exam ever typed: the index keeps each such result under its exam and its
-- own code in one number (the exam times 2^31, plus the code), "NEG" and
-- "NOR" in any case and with blanks around under none, so that the exam's
-- results are one range of it, read in the order of their code. On a site with years of results that still takes
-- seconds, and a component judged inside the change stays locked to the
-- other workstations until its end: the exam register therefore asks for
-- the change alone (the transaction's context variable
-- ZELBO_MARCA_EM_LOTES), which records that the exam's components are to be
-- judged again (ESTOQUE_EXAME_PENDENTE), and then has ESTOQUE_EXAME_REAVALIA
-- judge them a few donations at a time, each call in a transaction of its
-- own that records how far it got: a component is locked only while its
-- own few are judged. A cut anywhere leaves the record of what is still to
-- judge; while one is left, the stock view counts from the components
-- themselves, and the exam register finishes it when it opens. Any other
-- change of the mark (a database tool's) judges them all inside it, as
-- before. Each part looks first or makes again, so the step can run again.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_SOROLOGIA_NAO_NEGATIVA')) THEN
    EXECUTE STATEMENT 'CREATE INDEX IX_SOROLOGIA_NAO_NEGATIVA ON SOROLOGIA_REAGENTE COMPUTED BY '
      || '(CASE WHEN UPPER(TRIM(RESULTADO)) IN (''NEG'', ''NOR'') THEN NULL ELSE EXAME * 2147483648 + CODIGO END)';
  -- RESULTADO: the code of the last result whose donation was judged again.
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ESTOQUE_EXAME_PENDENTE')) THEN
    EXECUTE STATEMENT 'CREATE TABLE ESTOQUE_EXAME_PENDENTE (
        EXAME                          INTEGER NOT NULL,
        RESULTADO                      INTEGER DEFAULT 0 NOT NULL,
        CONSTRAINT PK_ESTOQUE_EXAME_PENDENTE PRIMARY KEY (EXAME))';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- A change after another not yet judged starts it over, or judges it all.
-- Each condition on the results below is the index's expression word for
-- word, so that the engine reads the index.
CREATE OR ALTER TRIGGER ESTOQUE_EXAME_AU FOR EXAME ACTIVE AFTER UPDATE POSITION 10 AS
DECLARE VARIABLE BOLSA INTEGER;
BEGIN
  IF ((COALESCE(NEW.BLOQUEIA_CARTEIRA, 0) <> 0) IS DISTINCT FROM (COALESCE(OLD.BLOQUEIA_CARTEIRA, 0) <> 0)) THEN
  BEGIN
    IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELBO_MARCA_EM_LOTES') = '1') THEN
      UPDATE OR INSERT INTO ESTOQUE_EXAME_PENDENTE (EXAME, RESULTADO) VALUES (NEW.CODIGO, 0) MATCHING (EXAME);
    ELSE
    BEGIN
      DELETE FROM ESTOQUE_EXAME_PENDENTE WHERE EXAME = NEW.CODIGO;
      FOR SELECT BE.CODIGO FROM SOROLOGIA_REAGENTE SR INNER JOIN BOLSA_ESTOQUE BE ON BE.DOACAO = SR.DOACAO
          WHERE (CASE WHEN UPPER(TRIM(SR.RESULTADO)) IN ('NEG', 'NOR') THEN NULL
                      ELSE SR.EXAME * 2147483648 + SR.CODIGO END)
                BETWEEN NEW.CODIGO * 2147483648 AND NEW.CODIGO * 2147483648 + 2147483647
          INTO :BOLSA DO
        EXECUTE PROCEDURE ESTOQUE_AVALIA(:BOLSA);
    END
  END
END^

-- The components of the next N donations, in the order of their result's
-- code, whose result of the exam is other than "NEG" or "NOR"; the record
-- goes when none is left.
CREATE OR ALTER PROCEDURE ESTOQUE_EXAME_REAVALIA (EXAME INTEGER, N INTEGER)
AS
DECLARE VARIABLE FEITO INTEGER;
DECLARE VARIABLE RESULTADO INTEGER;
DECLARE VARIABLE DOACAO INTEGER;
DECLARE VARIABLE BOLSA INTEGER;
DECLARE VARIABLE CONTA INTEGER = 0;
BEGIN
  -- Locked: two workstations finishing the same change take turns.
  SELECT RESULTADO FROM ESTOQUE_EXAME_PENDENTE WHERE EXAME = :EXAME WITH LOCK INTO :FEITO;
  IF (ROW_COUNT = 0) THEN
    EXIT;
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
  IF (CONTA < N) THEN
    DELETE FROM ESTOQUE_EXAME_PENDENTE WHERE EXAME = :EXAME;
  ELSE
    UPDATE ESTOQUE_EXAME_PENDENTE SET RESULTADO = :FEITO WHERE EXAME = :EXAME;
END^

SET TERM ; ^
COMMIT;
