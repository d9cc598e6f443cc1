-- A donor's registration number (CODIGO_NR.CODIGO_ANO) is his alone: the
-- database refuses one that another donor holds, typed at reception or
-- edited later, naming that donor; a number raised by an edit moves the
-- year's count as a typed one does, so that it is never given again; the
-- donor whose number is erased gets the next one. A unique key holds it
-- against two saves at once. Numbers an old site already gave to more than
-- one donor are listed and nothing changes until each has one donor. Every
-- part looks first and changes only what is missing.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE REPETIDOS VARCHAR(800);
  DECLARE VARIABLE MAIS INTEGER;
BEGIN
  SELECT SUBSTRING(LIST(R.TEXTO, '; ') FROM 1 FOR 800) FROM (
      SELECT FIRST 5 D.CODIGO_NR || '.' || COALESCE(D.CODIGO_ANO, '') || ' ('
                     || SUBSTRING(LIST(D.CODIGO || ' ' || TRIM(D.NOME), ', ') FROM 1 FOR 140) || ')' AS TEXTO
        FROM DOADOR D WHERE D.CODIGO_NR IS NOT NULL OR D.CODIGO_ANO IS NOT NULL
        GROUP BY D.CODIGO_ANO, D.CODIGO_NR HAVING COUNT(*) > 1
        ORDER BY D.CODIGO_ANO, D.CODIGO_NR) R
    INTO :REPETIDOS;
  SELECT COUNT(*) - 5 FROM (
      SELECT 1 AS C FROM DOADOR D WHERE D.CODIGO_NR IS NOT NULL OR D.CODIGO_ANO IS NOT NULL
        GROUP BY D.CODIGO_ANO, D.CODIGO_NR HAVING COUNT(*) > 1)
    INTO :MAIS;
  IF (REPETIDOS IS NOT NULL) THEN
    EXCEPTION E_ATUALIZACAO_BANCO 'DOADOR.CODIGO_NR tem registros de mais de um doador (registro e doadores): '
              || REPETIDOS || IIF(MAIS > 0, ' e mais ' || MAIS, '')
              || '. Deixe cada registro com um só doador e atualize o banco de novo.';
  IF (NOT EXISTS (SELECT 1 FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_REGISTRO_DOADOR')) THEN
    EXECUTE STATEMENT 'CREATE EXCEPTION E_REGISTRO_DOADOR ''Registro de doador já usado''';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- The registration a donor is saved with (DOADOR his code, NR and ANO as
-- written): the next number of the year when it has none, the one written
-- when no other donor holds it, the count then passing it. Refused, naming
-- the donor, when another holds it.
CREATE OR ALTER PROCEDURE DOADOR_REGISTRO_DO (DOADOR INTEGER, NR INTEGER, ANO SMALLINT)
RETURNS (REGISTRO INTEGER, REGISTRO_ANO SMALLINT)
AS
DECLARE VARIABLE OUTRO INTEGER;
DECLARE VARIABLE NOME VARCHAR(200);
BEGIN
  REGISTRO = NR;
  REGISTRO_ANO = ANO;
  IF (NR IS NULL OR NR <= 0) THEN
  BEGIN
    IF (ANO IS NULL OR ANO < 0) THEN
      REGISTRO_ANO = MOD(EXTRACT(YEAR FROM CURRENT_DATE), 100);
    SELECT NR FROM DOADOR_REGISTRO_CONTA(:REGISTRO_ANO, NULL) INTO :REGISTRO;
  END
  ELSE
  BEGIN
    SELECT FIRST 1 CODIGO, TRIM(NOME) FROM DOADOR
      WHERE CODIGO_NR = :NR AND CODIGO_ANO IS NOT DISTINCT FROM :ANO AND CODIGO IS DISTINCT FROM :DOADOR
      INTO :OUTRO, :NOME;
    IF (OUTRO IS NOT NULL) THEN
      EXCEPTION E_REGISTRO_DOADOR 'O registro ' || NR || '.' || COALESCE(ANO, '') || ' já é do doador '
                || COALESCE(NOME, '') || ' (código ' || OUTRO || '). Digite outro registro ou deixe-o em branco '
                || 'para receber o próximo do ano.';
    IF (ANO >= 0) THEN
      SELECT NR FROM DOADOR_REGISTRO_CONTA(:ANO, :NR) INTO :REGISTRO;
  END
  SUSPEND;
END^

CREATE OR ALTER TRIGGER DOADOR_REGISTRO_BI FOR DOADOR ACTIVE BEFORE INSERT POSITION 1 AS
BEGIN
  SELECT REGISTRO, REGISTRO_ANO FROM DOADOR_REGISTRO_DO(NEW.CODIGO, NEW.CODIGO_NR, NEW.CODIGO_ANO)
    INTO NEW.CODIGO_NR, NEW.CODIGO_ANO;
END^

CREATE OR ALTER TRIGGER DOADOR_REGISTRO_BU FOR DOADOR ACTIVE BEFORE UPDATE POSITION 1 AS
BEGIN
  IF (NEW.CODIGO_NR IS DISTINCT FROM OLD.CODIGO_NR OR NEW.CODIGO_ANO IS DISTINCT FROM OLD.CODIGO_ANO) THEN
    SELECT REGISTRO, REGISTRO_ANO FROM DOADOR_REGISTRO_DO(NEW.CODIGO, NEW.CODIGO_NR, NEW.CODIGO_ANO)
      INTO NEW.CODIGO_NR, NEW.CODIGO_ANO;
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- Each year's count starts at least at the greatest number its donors hold:
-- a number raised by an edit before this step did not move it.
EXECUTE BLOCK AS
  DECLARE VARIABLE ANO SMALLINT;
  DECLARE VARIABLE NR INTEGER;
BEGIN
  FOR SELECT CODIGO_ANO, MAX(CODIGO_NR) FROM DOADOR WHERE CODIGO_ANO >= 0 AND CODIGO_NR > 0 GROUP BY CODIGO_ANO
      INTO :ANO, :NR DO
    UPDATE OR INSERT INTO DOADOR_REGISTRO (ANO, ULTIMO)
      VALUES (:ANO, MAXVALUE(:NR, COALESCE((SELECT ULTIMO FROM DOADOR_REGISTRO WHERE ANO = :ANO), 0)))
      MATCHING (ANO);
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'UQ_DOADOR_REGISTRO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE DOADOR ADD CONSTRAINT UQ_DOADOR_REGISTRO UNIQUE (CODIGO_NR, CODIGO_ANO)';
END^

SET TERM ; ^
COMMIT;
