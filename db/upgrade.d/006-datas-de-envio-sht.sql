-- The send dates the state-system batch windows list, newest first: read
-- date by date down a descending index, so that the list costs one probe per
-- distinct date instead of a sort of every donation or bag movement. The
-- indexes are made only when missing, so that a run cut after them runs again.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_DOACAO_DATA_BDDS_DESC')) THEN
    EXECUTE STATEMENT 'CREATE DESCENDING INDEX IX_DOACAO_DATA_BDDS_DESC ON DOACAO (DATA_BDDS)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_BM_BE_DATA_BMTS_DESC')) THEN
    EXECUTE STATEMENT 'CREATE DESCENDING INDEX IX_BM_BE_DATA_BMTS_DESC ON BOLSA_MOVIMENTO_BOLSA_ESTOQUE (DATA_BMTS)';
END^

SET TERM ; ^

COMMIT;

SET TERM ^ ;

-- LISTA names the rows a date is counted from: 'DOACAO' (donations),
-- 'INUTILIZACAO' (bag rows of discards with a reason, to a destination of
-- state code 3) or 'TRANSFUSAO' (bag rows of a movement). Gives each date
-- the rows were sent on, newest first, as the day and as its text d/m/yyyy,
-- then an empty text (DIA null) when some of them were never sent. The walk
-- goes only as far as it is fetched: SELECT FIRST n costs n steps.
CREATE OR ALTER PROCEDURE ENVIO_SHT_DATAS (LISTA VARCHAR(20))
RETURNS (DIA DATE, DATA_ENVIO VARCHAR(12))
AS
  -- The newest date of LISTA on or before ATE. A DATE holds no time, so
  -- "on or before the day before" is "before": the bound is inclusive and
  -- the index scan starts right at the next date down instead of stepping
  -- over every row of the last one.
  DECLARE FUNCTION ULTIMA (LISTA VARCHAR(20), ATE DATE) RETURNS DATE
  AS
    DECLARE D DATE;
  BEGIN
    IF (LISTA = 'DOACAO') THEN
      SELECT MAX(DATA_BDDS) FROM DOACAO WHERE DATA_BDDS <= :ATE INTO :D;
    ELSE IF (LISTA = 'INUTILIZACAO') THEN
      SELECT FIRST 1 M.DATA_BMTS FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M
        WHERE M.DATA_BMTS <= :ATE
          AND EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO B
                        INNER JOIN DESTINO T ON T.CODIGO = B.DESTINO AND CAST(T.CODIGO_SHT AS INTEGER) = 3
                      WHERE B.CODIGO = M.BOLSA_MOVIMENTO AND B.MOTIVO_INUTILIZACAO IS NOT NULL)
        ORDER BY M.DATA_BMTS DESC
        INTO :D;
    ELSE IF (LISTA = 'TRANSFUSAO') THEN
      SELECT FIRST 1 M.DATA_BMTS FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M
        WHERE M.DATA_BMTS <= :ATE AND EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO B WHERE B.CODIGO = M.BOLSA_MOVIMENTO)
        ORDER BY M.DATA_BMTS DESC
        INTO :D;
    RETURN D;
  END

  -- Whether some row of LISTA was never sent: asked of the unsent rows
  -- first, through the index, so that it costs them and not the sent ones.
  DECLARE FUNCTION SEM_DATA (LISTA VARCHAR(20)) RETURNS BOOLEAN
  AS
  BEGIN
    IF (LISTA = 'DOACAO') THEN
      RETURN EXISTS (SELECT 1 FROM DOACAO WHERE DATA_BDDS IS NULL);
    IF (LISTA = 'INUTILIZACAO') THEN
      RETURN EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M
                     WHERE M.DATA_BMTS IS NULL
                       AND EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO B
                                     INNER JOIN DESTINO T ON T.CODIGO = B.DESTINO AND CAST(T.CODIGO_SHT AS INTEGER) = 3
                                   WHERE B.CODIGO = M.BOLSA_MOVIMENTO AND B.MOTIVO_INUTILIZACAO IS NOT NULL));
    IF (LISTA = 'TRANSFUSAO') THEN
      RETURN EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M
                     WHERE M.DATA_BMTS IS NULL
                       AND EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO B WHERE B.CODIGO = M.BOLSA_MOVIMENTO));
    RETURN FALSE;
  END

BEGIN
  DIA = ULTIMA(LISTA, DATE '9999-12-31');
  WHILE (DIA IS NOT NULL) DO
  BEGIN
    DATA_ENVIO = EXTRACT(DAY FROM DIA) || '/' || EXTRACT(MONTH FROM DIA) || '/' || EXTRACT(YEAR FROM DIA);
    SUSPEND;
    DIA = ULTIMA(LISTA, DIA - 1);
  END
  IF (SEM_DATA(LISTA)) THEN
  BEGIN
    DATA_ENVIO = '';
    SUSPEND;
  END
END^

SET TERM ; ^

COMMIT;
