-- A request for bag label numbers is granted one range: two workstations
-- recording the same request at once must not both succeed. Requests already
-- stored twice are listed and the key is not added until someone has left one
-- range per request. Every part looks first and changes only what is missing.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_ATUALIZACAO_BANCO')) THEN
    EXECUTE STATEMENT 'CREATE EXCEPTION E_ATUALIZACAO_BANCO ''Atualização do banco interrompida''';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE REPETIDAS VARCHAR(600);
BEGIN
  SELECT SUBSTRING(LIST(R.TEXTO, '; ') FROM 1 FOR 600) FROM (
      SELECT TRIM(E.SOLICITACAO) || ' (faixas de código ' || LIST(E.CODIGO, ', ') || ')' AS TEXTO
        FROM ETIQUETA E GROUP BY E.SOLICITACAO HAVING COUNT(*) > 1) R
    INTO :REPETIDAS;
  IF (REPETIDAS IS NOT NULL) THEN
    EXCEPTION E_ATUALIZACAO_BANCO 'ETIQUETA.SOLICITACAO tem solicitações registradas mais de uma vez: ' || REPETIDAS
              || '. Deixe uma só faixa por solicitação e atualize o banco de novo.';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C
                  INNER JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME
                  WHERE C.RDB$RELATION_NAME = 'ETIQUETA' AND C.RDB$CONSTRAINT_TYPE = 'UNIQUE'
                    AND S.RDB$FIELD_NAME = 'SOLICITACAO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE ETIQUETA ADD CONSTRAINT UQ_ETIQUETA_SOLICITACAO UNIQUE (SOLICITACAO)';
END^

SET TERM ; ^
COMMIT;
