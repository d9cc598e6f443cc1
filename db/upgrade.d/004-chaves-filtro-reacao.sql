-- The keys on a moved bag's filter and reaction, and discard keys kept out of
-- the documents' range. Every part looks first and changes only what is
-- missing, so it also runs, as a no-op, after main.sql on a new database.

SET TERM ^ ;

-- Raised by the steps below and by the triggers they add.
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_ATUALIZACAO_BANCO')) THEN
    EXECUTE STATEMENT 'CREATE EXCEPTION E_ATUALIZACAO_BANCO ''Atualização do banco interrompida''';
  IF (NOT EXISTS (SELECT 1 FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_NUMERACAO_INUTILIZACAO')) THEN
    EXECUTE STATEMENT 'CREATE EXCEPTION E_NUMERACAO_INUTILIZACAO ''A numeração das inutilizações chegou à dos '
                      || 'documentos de transfusão e cessão (2012000): a inutilização não foi gravada.''';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- A bag movement without a filter or a reaction is written with 0 by the
-- windows; it is kept as no code, so that the keys can name the registers.
CREATE OR ALTER TRIGGER BM_BE_BIU FOR BOLSA_MOVIMENTO_BOLSA_ESTOQUE ACTIVE BEFORE INSERT OR UPDATE POSITION 1 AS
BEGIN
  IF (NEW.FILTRO = 0) THEN NEW.FILTRO = NULL;
  IF (NEW.REACAO_TRANSFUSIONAL = 0) THEN NEW.REACAO_TRANSFUSIONAL = NULL;
END^

-- Discards take their keys from BOLSA_MOVIMENTO_CODIGO_GEN, documents theirs
-- from 2012000 up (BOLSA_MOVIMENTO_CODIGO_DOC): a discard key never enters
-- the documents' range, so the two can never take the same number.
CREATE OR ALTER TRIGGER BOLSA_MOVIMENTO_BI FOR BOLSA_MOVIMENTO ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.CODIGO >= 2012000 AND EXISTS (SELECT 1 FROM DESTINO WHERE DESTINO.CODIGO = NEW.DESTINO
                                        AND DESTINO.CODIGO_SHT = '03')) THEN
    EXCEPTION E_NUMERACAO_INUTILIZACAO;
END^

SET TERM ; ^
COMMIT;

UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET FILTRO = NULL WHERE FILTRO = 0;
UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET REACAO_TRANSFUSIONAL = NULL WHERE REACAO_TRANSFUSIONAL = 0;
COMMIT;

SET TERM ^ ;

-- The filter batch and the reaction kind a bag movement names: codes that
-- name no register row are listed and the keys are not added until someone
-- has set them right. Each list names its first codes, and the first bags
-- moved with them by document and bag number, and says how many more there
-- are, so that the message fits whatever the database holds.
EXECUTE BLOCK AS
  DECLARE VARIABLE CODIGOS VARCHAR(300);
  DECLARE VARIABLE ONDE VARCHAR(600);
  DECLARE VARIABLE MAIS INTEGER;
  DECLARE VARIABLE MAIS_ONDE INTEGER;
  DECLARE VARIABLE TEXTO VARCHAR(1900) = '';
BEGIN
  SELECT LIST(C, ', ') FROM (
      SELECT FIRST 10 DISTINCT M.FILTRO AS C FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M
        WHERE M.FILTRO IS NOT NULL AND NOT EXISTS (SELECT 1 FROM FILTRO F WHERE F.CODIGO = M.FILTRO)
        ORDER BY 1)
    INTO :CODIGOS;
  IF (CODIGOS IS NOT NULL) THEN
  BEGIN
    SELECT COUNT(DISTINCT M.FILTRO) - 10, COUNT(*) - 3 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M
      WHERE M.FILTRO IS NOT NULL AND NOT EXISTS (SELECT 1 FROM FILTRO F WHERE F.CODIGO = M.FILTRO)
      INTO :MAIS, :MAIS_ONDE;
    SELECT LIST(T, '; ') FROM (
        SELECT FIRST 3 IIF(M.BOLSA_MOVIMENTO >= 2012000, 'documento ' || M.BOLSA_MOVIMENTO,
                   'inutilização ' || M.BOLSA_MOVIMENTO)
               || ', bolsa ' || COALESCE(D.NUMERO, 'de código ' || M.BOLSA_ESTOQUE) || ', filtro ' || M.FILTRO AS T
          FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M
          LEFT JOIN BOLSA_ESTOQUE BE ON BE.CODIGO = M.BOLSA_ESTOQUE LEFT JOIN DOACAO D ON D.CODIGO = BE.DOACAO
          WHERE M.FILTRO IS NOT NULL AND NOT EXISTS (SELECT 1 FROM FILTRO F WHERE F.CODIGO = M.FILTRO)
          ORDER BY M.BOLSA_MOVIMENTO, M.BOLSA_ESTOQUE)
      INTO :ONDE;
    TEXTO = 'Movimentos de bolsa citam filtros que não existem: ' || CODIGOS
            || IIF(MAIS > 0, ' e mais ' || MAIS, '') || ' (' || ONDE
            || IIF(MAIS_ONDE > 0, ' e mais ' || MAIS_ONDE || ' bolsas movimentadas', '') || '). ';
  END
  SELECT LIST(C, ', ') FROM (
      SELECT FIRST 10 DISTINCT M.REACAO_TRANSFUSIONAL AS C FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M
        WHERE M.REACAO_TRANSFUSIONAL IS NOT NULL
          AND NOT EXISTS (SELECT 1 FROM REACAO_TRANSFUSIONAL R WHERE R.CODIGO = M.REACAO_TRANSFUSIONAL)
        ORDER BY 1)
    INTO :CODIGOS;
  IF (CODIGOS IS NOT NULL) THEN
  BEGIN
    SELECT COUNT(DISTINCT M.REACAO_TRANSFUSIONAL) - 10, COUNT(*) - 3 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M
      WHERE M.REACAO_TRANSFUSIONAL IS NOT NULL
        AND NOT EXISTS (SELECT 1 FROM REACAO_TRANSFUSIONAL R WHERE R.CODIGO = M.REACAO_TRANSFUSIONAL)
      INTO :MAIS, :MAIS_ONDE;
    SELECT LIST(T, '; ') FROM (
        SELECT FIRST 3 IIF(M.BOLSA_MOVIMENTO >= 2012000, 'documento ' || M.BOLSA_MOVIMENTO,
                   'inutilização ' || M.BOLSA_MOVIMENTO)
               || ', bolsa ' || COALESCE(D.NUMERO, 'de código ' || M.BOLSA_ESTOQUE) || ', reação '
               || M.REACAO_TRANSFUSIONAL AS T
          FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M
          LEFT JOIN BOLSA_ESTOQUE BE ON BE.CODIGO = M.BOLSA_ESTOQUE LEFT JOIN DOACAO D ON D.CODIGO = BE.DOACAO
          WHERE M.REACAO_TRANSFUSIONAL IS NOT NULL
            AND NOT EXISTS (SELECT 1 FROM REACAO_TRANSFUSIONAL R WHERE R.CODIGO = M.REACAO_TRANSFUSIONAL)
          ORDER BY M.BOLSA_MOVIMENTO, M.BOLSA_ESTOQUE)
      INTO :ONDE;
    TEXTO = TEXTO || 'Movimentos de bolsa citam reações transfusionais que não existem: ' || CODIGOS
            || IIF(MAIS > 0, ' e mais ' || MAIS, '') || ' (' || ONDE
            || IIF(MAIS_ONDE > 0, ' e mais ' || MAIS_ONDE || ' bolsas movimentadas', '') || '). ';
  END
  IF (TEXTO <> '') THEN
    EXCEPTION E_ATUALIZACAO_BANCO TEXTO || 'Cadastre cada código que falta ou tire-o dos movimentos (ficam sem '
              || 'filtro ou reação), como mostra o README em "Atualização do banco"; db/upgrade --limpar-codigos '
              || 'tira os que não existem. Depois rode db/upgrade de novo.';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C
                  INNER JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME
                  WHERE C.RDB$RELATION_NAME = 'BOLSA_MOVIMENTO_BOLSA_ESTOQUE'
                    AND C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND S.RDB$FIELD_NAME = 'FILTRO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE BOLSA_MOVIMENTO_BOLSA_ESTOQUE ADD FOREIGN KEY (FILTRO) REFERENCES FILTRO (CODIGO)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C
                  INNER JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME
                  WHERE C.RDB$RELATION_NAME = 'BOLSA_MOVIMENTO_BOLSA_ESTOQUE'
                    AND C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND S.RDB$FIELD_NAME = 'REACAO_TRANSFUSIONAL')) THEN
    EXECUTE STATEMENT 'ALTER TABLE BOLSA_MOVIMENTO_BOLSA_ESTOQUE ADD FOREIGN KEY (REACAO_TRANSFUSIONAL) '
                      || 'REFERENCES REACAO_TRANSFUSIONAL (CODIGO)';
END^

SET TERM ; ^
COMMIT;
