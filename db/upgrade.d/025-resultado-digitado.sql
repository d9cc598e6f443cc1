-- An exam's default result is what the serology grid offers the typist,
-- never a result nobody typed. A donation without a row of an active exam
-- marked "Resultado positivo/alterado bloqueia a emissão" (BLOQUEIA_CARTEIRA)
-- holds a test not done, whatever the exam's default says (the serology's
-- save stores a row of every such exam it shows, its default included), so
-- a change of a default moves no component.
--
-- An exam applies to the donations from a date on (EXAME.EXIGIDO_DESDE, asked
-- by the exam register when the exam becomes active and rejecting): a
-- donation dated before it is spared that exam's test (its missing or not
-- done result holds nothing; a reactive one still rejects). Without a date
-- (an exam so marked by a database tool) it applies to every donation.
--
-- Before the rule changes, the donations already typed get the row their
-- exam's default stood for (each added row kept in ATUALIZACAO_VALOR_ALTERADO
-- as its code, nothing before and what it holds after), so that no
-- component moves here: a missing row still reads through the default while
-- they are written. "Typed": a donation past "Aguardando Sorologia" whose
-- serology someone typed or checked, or closed with its components made or a
-- result stored (one refused at the interview, with neither, had no test).
-- Each part looks first or makes again, so the step can run again.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'EXAME' AND RDB$FIELD_NAME = 'EXIGIDO_DESDE')) THEN
    EXECUTE STATEMENT 'ALTER TABLE EXAME ADD EXIGIDO_DESDE DATE';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- The rows the defaults stood for, in one transaction: a run cut here
-- writes them all again (only those still missing).
EXECUTE BLOCK AS
DECLARE VARIABLE EXAME INTEGER;
DECLARE VARIABLE PADRAO VARCHAR(80);
DECLARE VARIABLE DOACAO INTEGER;
DECLARE VARIABLE CODIGO INTEGER;
BEGIN
  FOR SELECT E.CODIGO, SOROLOGIA_FORMA(E.RESULTADO_PADRAO) FROM EXAME E
      WHERE E.SITUACAO = 'Ativo' AND COALESCE(E.BLOQUEIA_CARTEIRA, 0) <> 0 AND SOROLOGIA_JUIZO(E.RESULTADO_PADRAO) = 0
      ORDER BY E.CODIGO INTO :EXAME, :PADRAO DO
    FOR SELECT D.CODIGO FROM DOACAO D
        WHERE D.FASE <> 'Aguardando Sorologia'
          AND (D.DIGITADOR > 0 OR D.SOROLOGIA_CONFERENTE > 0
               OR (D.FASE IN ('Aguardando conferência', 'Aguardando Envio SHT', 'Encerrada')
                   AND (EXISTS (SELECT 1 FROM BOLSA_ESTOQUE BE WHERE BE.DOACAO = D.CODIGO)
                        OR EXISTS (SELECT 1 FROM SOROLOGIA_REAGENTE S WHERE S.DOACAO = D.CODIGO))))
          AND NOT EXISTS (SELECT 1 FROM SOROLOGIA_REAGENTE SR WHERE SR.DOACAO = D.CODIGO AND SR.EXAME = :EXAME)
        INTO :DOACAO DO
    BEGIN
      INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (:DOACAO, :EXAME, :PADRAO)
        RETURNING CODIGO INTO :CODIGO;
      INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS)
        VALUES ('025-resultado-digitado.sql', 'SOROLOGIA_REAGENTE', 'CODIGO', :CODIGO, NULL,
                'Doação ' || :DOACAO || ', exame ' || :EXAME || ': ' || :PADRAO);
    END
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- What exam EXAME says of a donation that holds a row of it (LINHA 1, its
-- RESULTADO) or none (LINHA 0), the exam's date aside: 0 nothing, 1 a test
-- not done that holds the donation, 2 a result that rejects it.
CREATE OR ALTER FUNCTION SOROLOGIA_ESTADO (EXAME INTEGER, LINHA SMALLINT, RESULTADO VARCHAR(80)) RETURNS SMALLINT
AS
DECLARE VARIABLE MARCADO SMALLINT;
DECLARE VARIABLE ATIVO SMALLINT;
DECLARE VARIABLE J SMALLINT;
BEGIN
  MARCADO = 0;
  SELECT IIF(COALESCE(BLOQUEIA_CARTEIRA, 0) <> 0, 1, 0), IIF(SITUACAO = 'Ativo', 1, 0)
    FROM EXAME WHERE CODIGO = :EXAME INTO :MARCADO, :ATIVO;
  IF (MARCADO = 0) THEN
    RETURN 0;
  J = IIF(LINHA = 1, SOROLOGIA_JUIZO(RESULTADO), 1);
  IF (J = 2) THEN
    RETURN 2;
  IF (J = 1 AND ATIVO = 1) THEN
    RETURN 1;
  RETURN 0;
END^

-- Whether exam EXAME spares donation DOACAO: dated before the exam's date.
CREATE OR ALTER FUNCTION SOROLOGIA_POUPADA (EXAME INTEGER, DOACAO INTEGER) RETURNS SMALLINT
AS
DECLARE VARIABLE DESDE DATE;
DECLARE VARIABLE DATA DATE;
BEGIN
  DESDE = NULL;
  SELECT EXIGIDO_DESDE FROM EXAME WHERE CODIGO = :EXAME INTO :DESDE;
  IF (DESDE IS NULL) THEN
    RETURN 0;
  DATA = NULL;
  SELECT DATA FROM DOACAO WHERE CODIGO = :DOACAO INTO :DATA;
  RETURN IIF(DATA < DESDE, 1, 0);
END^

-- SOROLOGIA_ESTADO for donation DOACAO: a test not done of an exam that
-- spares it holds nothing.
CREATE OR ALTER FUNCTION SOROLOGIA_ESTADO_DOACAO (DOACAO INTEGER, EXAME INTEGER, LINHA SMALLINT,
                                                 RESULTADO VARCHAR(80)) RETURNS SMALLINT
AS
DECLARE VARIABLE E SMALLINT;
BEGIN
  E = SOROLOGIA_ESTADO(EXAME, LINHA, RESULTADO);
  IF (E = 1 AND SOROLOGIA_POUPADA(EXAME, DOACAO) = 1) THEN
    RETURN 0;
  RETURN E;
END^

-- The donation's first active marked exam (in the register's order) whose
-- test was not done, among those that spare it (POUPADO 1: the donation
-- dated before the exam's date) or not (0): its code, NULL when none.
CREATE OR ALTER FUNCTION SOROLOGIA_NAO_REALIZADO (DOACAO INTEGER, POUPADO SMALLINT) RETURNS INTEGER
AS
DECLARE VARIABLE CODIGO INTEGER;
DECLARE VARIABLE DATA DATE;
BEGIN
  CODIGO = NULL;
  IF (DOACAO IS NOT NULL) THEN
  BEGIN
    DATA = NULL;
    SELECT DATA FROM DOACAO WHERE CODIGO = :DOACAO INTO :DATA;
    SELECT FIRST 1 E.CODIGO FROM EXAME E
      LEFT JOIN SOROLOGIA_REAGENTE SR ON SR.DOACAO = :DOACAO AND SR.EXAME = E.CODIGO
      WHERE COALESCE(E.BLOQUEIA_CARTEIRA, 0) <> 0 AND E.SITUACAO = 'Ativo'
        AND IIF(:DATA < E.EXIGIDO_DESDE, 1, 0) = :POUPADO
        AND IIF(SR.CODIGO IS NULL, 1, SOROLOGIA_JUIZO(SR.RESULTADO)) = 1
      ORDER BY E.ORDEM, E.CODIGO INTO :CODIGO;
  END
  RETURN CODIGO;
END^

-- The first exam whose test not done holds the donation.
CREATE OR ALTER FUNCTION SOROLOGIA_PENDENTE (DOACAO INTEGER) RETURNS INTEGER
AS
BEGIN
  RETURN SOROLOGIA_NAO_REALIZADO(DOACAO, 0);
END^

-- The first exam whose test not done the donation was spared: what a
-- component's status names as the reason it is not held.
CREATE OR ALTER FUNCTION SOROLOGIA_POUPADO (DOACAO INTEGER) RETURNS INTEGER
AS
BEGIN
  RETURN SOROLOGIA_NAO_REALIZADO(DOACAO, 1);
END^

-- A result written, corrected or removed judges the donation's components
-- again when it changes what its exam says of the donation.
CREATE OR ALTER TRIGGER ESTOQUE_SOROLOGIA_AIUD FOR SOROLOGIA_REAGENTE ACTIVE AFTER INSERT OR UPDATE OR DELETE
POSITION 10 AS
DECLARE VARIABLE BOLSA INTEGER;
DECLARE VARIABLE MOVIDA SMALLINT;
DECLARE VARIABLE ANTES SMALLINT;
DECLARE VARIABLE DEPOIS SMALLINT;
BEGIN
  MOVIDA = IIF(UPDATING AND (NEW.DOACAO IS DISTINCT FROM OLD.DOACAO OR NEW.EXAME IS DISTINCT FROM OLD.EXAME), 1, 0);
  IF (UPDATING OR DELETING) THEN
  BEGIN
    ANTES = SOROLOGIA_ESTADO_DOACAO(OLD.DOACAO, OLD.EXAME, 1, OLD.RESULTADO);
    IF (DELETING OR MOVIDA = 1) THEN
      DEPOIS = SOROLOGIA_ESTADO_DOACAO(OLD.DOACAO, OLD.EXAME, 0, NULL);
    ELSE
      DEPOIS = SOROLOGIA_ESTADO_DOACAO(NEW.DOACAO, NEW.EXAME, 1, NEW.RESULTADO);
    IF (ANTES <> DEPOIS) THEN
      FOR SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO = OLD.DOACAO INTO :BOLSA DO
        EXECUTE PROCEDURE ESTOQUE_AVALIA(:BOLSA);
  END
  IF (INSERTING OR MOVIDA = 1) THEN
  BEGIN
    IF (SOROLOGIA_ESTADO_DOACAO(NEW.DOACAO, NEW.EXAME, 0, NULL)
        <> SOROLOGIA_ESTADO_DOACAO(NEW.DOACAO, NEW.EXAME, 1, NEW.RESULTADO)) THEN
      FOR SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO = NEW.DOACAO INTO :BOLSA DO
        EXECUTE PROCEDURE ESTOQUE_AVALIA(:BOLSA);
  END
END^

-- What an exam's change may alter: the rows that reject (the mark, active
-- exam or not), and, of an active marked exam, those not done and a missing
-- row (the mark, the exam taken in or out of use, its date). Its default
-- alters nothing. A change after another not yet judged starts it over, or
-- judges it all.
CREATE OR ALTER TRIGGER ESTOQUE_EXAME_PENDENTE FOR EXAME ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 11 AS
DECLARE VARIABLE EXAME INTEGER;
DECLARE VARIABLE MARCA_ANTES SMALLINT = 0;
DECLARE VARIABLE MARCA_DEPOIS SMALLINT = 0;
DECLARE VARIABLE ANTES SMALLINT = 0;
DECLARE VARIABLE DEPOIS SMALLINT = 0;
DECLARE VARIABLE DATA SMALLINT = 0;
DECLARE VARIABLE SEM_LINHA SMALLINT;
BEGIN
  -- ANTES, DEPOIS: 1 when a missing row or one not done holds.
  IF (UPDATING OR DELETING) THEN
  BEGIN
    EXAME = OLD.CODIGO;
    MARCA_ANTES = IIF(COALESCE(OLD.BLOQUEIA_CARTEIRA, 0) <> 0, 1, 0);
    IF (MARCA_ANTES = 1 AND OLD.SITUACAO = 'Ativo') THEN
      ANTES = 1;
  END
  IF (INSERTING OR UPDATING) THEN
  BEGIN
    EXAME = NEW.CODIGO;
    MARCA_DEPOIS = IIF(COALESCE(NEW.BLOQUEIA_CARTEIRA, 0) <> 0, 1, 0);
    IF (MARCA_DEPOIS = 1 AND NEW.SITUACAO = 'Ativo') THEN
      DEPOIS = 1;
  END
  IF (UPDATING AND ANTES = 1 AND DEPOIS = 1 AND OLD.EXIGIDO_DESDE IS DISTINCT FROM NEW.EXIGIDO_DESDE) THEN
    DATA = 1;
  IF (MARCA_ANTES = MARCA_DEPOIS AND ANTES = DEPOIS AND DATA = 0) THEN
    EXIT;
  SEM_LINHA = IIF(ANTES <> DEPOIS OR DATA = 1, 1, 0);
  SEM_LINHA = MAXVALUE(SEM_LINHA, COALESCE((SELECT SEM_LINHA FROM ESTOQUE_EXAME_PENDENTE WHERE EXAME = :EXAME), 0));
  UPDATE OR INSERT INTO ESTOQUE_EXAME_PENDENTE (EXAME, RESULTADO, BOLSA, SEM_LINHA)
    VALUES (:EXAME, 0, 0, :SEM_LINHA) MATCHING (EXAME);
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELBO_MARCA_EM_LOTES') IS DISTINCT FROM '1') THEN
    WHILE (EXISTS (SELECT 1 FROM ESTOQUE_EXAME_PENDENTE WHERE EXAME = :EXAME)) DO
      EXECUTE PROCEDURE ESTOQUE_EXAME_REAVALIA(:EXAME, 2147483647);
END^

SET TERM ; ^
COMMIT;
