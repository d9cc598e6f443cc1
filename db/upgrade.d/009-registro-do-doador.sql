-- A donor's registration number (CODIGO_NR) with its year's two digits
-- (CODIGO_ANO): given by the database to a donor inserted without one, the
-- next number of the year; a number typed at reception is kept. The donors
-- that have none get one here, of the year of their first donation. Every
-- part looks first and changes only what is missing.

SET TERM ^ ;

-- The last number given in each year.
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'DOADOR_REGISTRO')) THEN
    EXECUTE STATEMENT 'CREATE TABLE DOADOR_REGISTRO (ANO SMALLINT NOT NULL, ULTIMO INTEGER NOT NULL, '
                      || 'CONSTRAINT PK_DOADOR_REGISTRO PRIMARY KEY (ANO))';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- The number of a year's donor: the next one, or the one typed (DIGITADO),
-- which the count then passes so that it is never given again. The count
-- moves in a transaction of its own, committed at once, so that two
-- receptions saving at the same time wait on each other only for that moment
-- and never take the same number; a number whose donor is not saved in the
-- end is skipped. The first count of a year starts at the greatest number the
-- year's donors hold.
CREATE OR ALTER PROCEDURE DOADOR_REGISTRO_CONTA (ANO SMALLINT, DIGITADO INTEGER)
RETURNS (NR INTEGER)
AS
DECLARE VARIABLE TENTATIVA INTEGER = 0;
BEGIN
  NR = NULL;
  WHILE (NR IS NULL) DO
  BEGIN
    TENTATIVA = TENTATIVA + 1;
    IN AUTONOMOUS TRANSACTION DO
    BEGIN
      IF (NOT EXISTS (SELECT 1 FROM DOADOR_REGISTRO WHERE ANO = :ANO)) THEN
        INSERT INTO DOADOR_REGISTRO (ANO, ULTIMO)
          SELECT :ANO, COALESCE(MAX(CODIGO_NR), 0) FROM DOADOR WHERE CODIGO_ANO = :ANO;
      IF (DIGITADO > 0) THEN
      BEGIN
        UPDATE DOADOR_REGISTRO SET ULTIMO = :DIGITADO WHERE ANO = :ANO AND ULTIMO < :DIGITADO;
        NR = DIGITADO;
      END
      ELSE
        UPDATE DOADOR_REGISTRO SET ULTIMO = ULTIMO + 1 WHERE ANO = :ANO RETURNING ULTIMO INTO :NR;
    END
    -- Another workstation moved the count or made the year's row at the same
    -- moment: ask again, now that it is committed.
    WHEN ANY DO
    BEGIN
      IF (TENTATIVA >= 100) THEN
        EXCEPTION;
      NR = NULL;
    END
  END
  SUSPEND;
END^

CREATE OR ALTER TRIGGER DOADOR_REGISTRO_BI FOR DOADOR ACTIVE BEFORE INSERT POSITION 1 AS
BEGIN
  IF (NEW.CODIGO_NR > 0 AND NEW.CODIGO_ANO >= 0) THEN
    SELECT NR FROM DOADOR_REGISTRO_CONTA(NEW.CODIGO_ANO, NEW.CODIGO_NR) INTO NEW.CODIGO_NR;
  ELSE IF (NEW.CODIGO_NR IS NULL OR NEW.CODIGO_NR <= 0) THEN
  BEGIN
    IF (NEW.CODIGO_ANO IS NULL OR NEW.CODIGO_ANO < 0) THEN
      NEW.CODIGO_ANO = MOD(EXTRACT(YEAR FROM CURRENT_DATE), 100);
    SELECT NR FROM DOADOR_REGISTRO_CONTA(NEW.CODIGO_ANO, NULL) INTO NEW.CODIGO_NR;
  END
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- The counts start at the greatest number each year holds; then the donors
-- without a number are numbered, by year and in the order they came. A
-- year's count is kept in a variable and written once: a row updated again
-- and again in one transaction keeps every earlier version, which each
-- update walks.
EXECUTE BLOCK AS
  DECLARE VARIABLE ANO SMALLINT;
  DECLARE VARIABLE NR INTEGER;
  DECLARE VARIABLE DOADOR INTEGER;
  DECLARE VARIABLE ANO_CONTADO SMALLINT;
BEGIN
  FOR SELECT CODIGO_ANO, MAX(CODIGO_NR) FROM DOADOR WHERE CODIGO_ANO >= 0 AND CODIGO_NR > 0 GROUP BY CODIGO_ANO
      INTO :ANO, :NR DO
    UPDATE OR INSERT INTO DOADOR_REGISTRO (ANO, ULTIMO)
      VALUES (:ANO, MAXVALUE(:NR, COALESCE((SELECT ULTIMO FROM DOADOR_REGISTRO WHERE ANO = :ANO), 0)))
      MATCHING (ANO);
  FOR SELECT D.CODIGO,
             COALESCE(IIF(D.CODIGO_ANO >= 0, D.CODIGO_ANO, NULL),
                      MOD(EXTRACT(YEAR FROM COALESCE((SELECT MIN(DC.DATA) FROM DOACAO DC WHERE DC.DOADOR = D.CODIGO),
                                                     CURRENT_DATE)), 100))
      FROM DOADOR D WHERE D.CODIGO_NR IS NULL OR D.CODIGO_NR <= 0
      ORDER BY 2, 1
      INTO :DOADOR, :ANO DO
  BEGIN
    IF (ANO IS DISTINCT FROM ANO_CONTADO) THEN
    BEGIN
      IF (ANO_CONTADO IS NOT NULL) THEN
        UPDATE OR INSERT INTO DOADOR_REGISTRO (ANO, ULTIMO) VALUES (:ANO_CONTADO, :NR) MATCHING (ANO);
      ANO_CONTADO = ANO;
      NR = COALESCE((SELECT ULTIMO FROM DOADOR_REGISTRO WHERE ANO = :ANO), 0);
    END
    NR = NR + 1;
    UPDATE DOADOR SET CODIGO_NR = :NR, CODIGO_ANO = :ANO WHERE CODIGO = :DOADOR;
  END
  IF (ANO_CONTADO IS NOT NULL) THEN
    UPDATE OR INSERT INTO DOADOR_REGISTRO (ANO, ULTIMO) VALUES (:ANO_CONTADO, :NR) MATCHING (ANO);
END^

SET TERM ; ^
COMMIT;
