-- An exam marked or unmarked "Resultado positivo/alterado bloqueia a
-- emissão" (EXAME.BLOQUEIA_CARTEIRA) judges again only the components of
-- the donations whose result of it is other than "NEG" or "NOR", found
-- through an index of those results, instead of reading every result of the
-- exam ever typed: on a site with years of results the scan was most of the
-- change, and each component already judged stayed locked to the other
-- workstations while the rest of the scan went on. The few results outside
-- "NEG" and "NOR" (reactive, inconclusive, not done or empty) are indexed
-- under their exam; "NEG" and "NOR", in any case and with blanks around,
-- under no exam. A change that rejects more can take only those components
-- out of the stock, and one that rejects less put only those back: every
-- rule of the stock accepts "NEG" and "NOR". The whole change stays one
-- transaction with the mark: a cut anywhere leaves the mark and the stock's
-- counts as they were. Each part looks first or makes again, so the step can
-- run again.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_SOROLOGIA_NAO_NEGATIVA')) THEN
    EXECUTE STATEMENT 'CREATE INDEX IX_SOROLOGIA_NAO_NEGATIVA ON SOROLOGIA_REAGENTE COMPUTED BY '
      || '(CASE WHEN UPPER(TRIM(RESULTADO)) IN (''NEG'', ''NOR'') THEN NULL ELSE EXAME END)';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- The condition below is the index's expression, word for word: so the
-- engine reads the index.
CREATE OR ALTER TRIGGER ESTOQUE_EXAME_AU FOR EXAME ACTIVE AFTER UPDATE POSITION 10 AS
DECLARE VARIABLE BOLSA INTEGER;
BEGIN
  IF ((COALESCE(NEW.BLOQUEIA_CARTEIRA, 0) <> 0) IS DISTINCT FROM (COALESCE(OLD.BLOQUEIA_CARTEIRA, 0) <> 0)) THEN
    FOR SELECT BE.CODIGO FROM SOROLOGIA_REAGENTE SR INNER JOIN BOLSA_ESTOQUE BE ON BE.DOACAO = SR.DOACAO
        WHERE (CASE WHEN UPPER(TRIM(SR.RESULTADO)) IN ('NEG', 'NOR') THEN NULL ELSE SR.EXAME END) = NEW.CODIGO
        INTO :BOLSA DO
      EXECUTE PROCEDURE ESTOQUE_AVALIA(:BOLSA);
END^

SET TERM ; ^
COMMIT;
