-- The release cut-off's bound never rises. It is the day before the first
-- collection or serology conference this database recorded (history 1, 8
-- or 9), and it was read from the donations' history each time: deleting
-- the early histories, or dating them later, moved it forward, and a
-- cut-off set there spared bags that had been checked by no one. That
-- first date is now kept, once, in CORTE_LIBERACAO_INICIO: taken here from
-- the history there is, lowered by a trigger whenever a history of those
-- kinds is written with an earlier date, and never raised nor deleted, by
-- any path (a trigger refuses it). The desks' user only reads it (and never
-- deletes or re-dates a history, db/estacoes.sql). Until a first one is
-- recorded there is no row, and the bound is yesterday.
-- Each part looks first, so the step can run again.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CORTE_LIBERACAO_INICIO')) THEN
    EXECUTE STATEMENT 'CREATE TABLE CORTE_LIBERACAO_INICIO (
        CODIGO                         SMALLINT NOT NULL,
        DATA                           DATE NOT NULL,
        DOACAO                         INTEGER,
        REGISTRADO                     TIMESTAMP NOT NULL,
        CONSTRAINT PK_CORTE_LIBERACAO_INICIO PRIMARY KEY (CODIGO),
        CONSTRAINT CK_CORTE_LIBERACAO_INICIO_UNICO CHECK (CODIGO = 1))';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

CREATE OR ALTER TRIGGER CORTE_LIBERACAO_INICIO_FIXO FOR CORTE_LIBERACAO_INICIO ACTIVE BEFORE UPDATE OR DELETE
POSITION 0 AS
BEGIN
  IF (DELETING OR NEW.DATA > OLD.DATA OR NEW.CODIGO <> OLD.CODIGO) THEN
    EXCEPTION E_CORTE_LIBERACAO 'A data da primeira coleta ou conferência da sorologia registrada, que limita a data '
                                || 'de corte da liberação, não se apaga nem passa a ser posterior.';
END^

-- A collection or conference written with a date before the one kept (the
-- first ever, or one imported) lowers it; a later one leaves it.
CREATE OR ALTER TRIGGER CORTE_INICIO_PELO_HISTORICO FOR HISTORICO_DOACAO ACTIVE AFTER INSERT OR UPDATE
POSITION 10 AS
DECLARE VARIABLE DIA DATE;
BEGIN
  IF (NEW.HISTORICO NOT IN (1, 8, 9)) THEN
    EXIT;
  DIA = CAST(NEW.DATA AS DATE);
  UPDATE CORTE_LIBERACAO_INICIO SET DATA = :DIA, DOACAO = NEW.DOACAO, REGISTRADO = CURRENT_TIMESTAMP
    WHERE CODIGO = 1 AND DATA > :DIA;
  IF (ROW_COUNT = 0 AND NOT EXISTS (SELECT 1 FROM CORTE_LIBERACAO_INICIO WHERE CODIGO = 1)) THEN
    INSERT INTO CORTE_LIBERACAO_INICIO (CODIGO, DATA, DOACAO, REGISTRADO)
      VALUES (1, :DIA, NEW.DOACAO, CURRENT_TIMESTAMP);
END^

-- The latest the cut-off may be today: the day before the first collection
-- or serology conference kept, and never later than yesterday.
CREATE OR ALTER FUNCTION CORTE_LIBERACAO_LIMITE RETURNS DATE
AS
DECLARE VARIABLE PRIMEIRO DATE;
BEGIN
  SELECT DATA FROM CORTE_LIBERACAO_INICIO WHERE CODIGO = 1 INTO :PRIMEIRO;
  RETURN MINVALUE(CURRENT_DATE - 1, COALESCE(PRIMEIRO - 1, CURRENT_DATE - 1));
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- The first date the history holds now; a row kept already only goes
-- down to it.
EXECUTE BLOCK AS
  DECLARE VARIABLE DIA DATE;
  DECLARE VARIABLE DOACAO INTEGER;
BEGIN
  SELECT FIRST 1 CAST(DATA AS DATE), DOACAO FROM HISTORICO_DOACAO WHERE HISTORICO IN (1, 8, 9)
    ORDER BY DATA INTO :DIA, :DOACAO;
  IF (DIA IS NULL) THEN
    EXIT;
  UPDATE CORTE_LIBERACAO_INICIO SET DATA = :DIA, DOACAO = :DOACAO, REGISTRADO = CURRENT_TIMESTAMP
    WHERE CODIGO = 1 AND DATA > :DIA;
  IF (NOT EXISTS (SELECT 1 FROM CORTE_LIBERACAO_INICIO WHERE CODIGO = 1)) THEN
    INSERT INTO CORTE_LIBERACAO_INICIO (CODIGO, DATA, DOACAO, REGISTRADO) VALUES (1, :DIA, :DOACAO, CURRENT_TIMESTAMP);
END^

SET TERM ; ^
COMMIT;
