-- Bag label numbers: every number a draw gives is kept once in
-- ETIQUETA_SORTEADA, whose key refuses it a second time, and the draws take
-- their numbers from the sequence ETIQUETA_NUMERO_GEN. Workstations drawing
-- at once no longer queue on their range's row, each waiting for the
-- other's commit: the sequence gives each its own number at once. The
-- numbers claimed so far stay in ETIQUETA.ULTIMO_NUMERO, which the draw
-- still reads. Each part looks first, so that a run cut after it runs again.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ETIQUETA_SORTEADA')) THEN
    EXECUTE STATEMENT 'CREATE TABLE ETIQUETA_SORTEADA (NUMERO BIGINT NOT NULL, '
      || 'CONSTRAINT PK_ETIQUETA_SORTEADA PRIMARY KEY (NUMERO) USING DESCENDING INDEX PK_ETIQUETA_SORTEADA)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'ETIQUETA_NUMERO_GEN')) THEN
    EXECUTE STATEMENT 'CREATE SEQUENCE ETIQUETA_NUMERO_GEN';
END^

SET TERM ; ^
COMMIT;
