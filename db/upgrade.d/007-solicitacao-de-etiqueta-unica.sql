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
  DECLARE VARIABLE REPETIDAS VARCHAR(500) = '';
  DECLARE VARIABLE MAIS INTEGER = 0;
  DECLARE VARIABLE PEDIDO VARCHAR(20);
  DECLARE VARIABLE FAIXAS INTEGER;
  DECLARE VARIABLE ITEM VARCHAR(400);
BEGIN
  -- The requests stored twice, each with its first ranges and how far
  -- labels were drawn from each; as many as fit, and how many more.
  FOR SELECT SOLICITACAO, COUNT(*) FROM ETIQUETA GROUP BY 1 HAVING COUNT(*) > 1 ORDER BY 1
      INTO :PEDIDO, :FAIXAS DO
  BEGIN
    SELECT 'solicitação ' || TRIM(:PEDIDO) || ': ' || LIST(F.FAIXA, ', ')
           || IIF(:FAIXAS > 3, ' e mais ' || (:FAIXAS - 3) || ' faixas', '')
      FROM (SELECT FIRST 3 'faixa ' || E.CODIGO || ' (' || E.NUMERO_INICIAL || ' a ' || E.NUMERO_FINAL
                   || ', ' || COALESCE('tirados até ' || E.ULTIMO_NUMERO, 'nada tirado') || ')' AS FAIXA
              FROM ETIQUETA E WHERE E.SOLICITACAO = :PEDIDO ORDER BY E.CODIGO) F
      INTO :ITEM;
    IF (MAIS = 0 AND CHAR_LENGTH(REPETIDAS) + CHAR_LENGTH(ITEM) < 480) THEN
      REPETIDAS = IIF(REPETIDAS = '', ITEM, REPETIDAS || '; ' || ITEM);
    ELSE
      MAIS = MAIS + 1;
  END
  IF (REPETIDAS <> '') THEN
    EXCEPTION E_ATUALIZACAO_BANCO 'Solicitações de etiqueta registradas mais de uma vez: ' || REPETIDAS
              || IIF(MAIS > 0, ' e mais ' || MAIS || ' solicitações', '') || '. Em cada solicitação deixe uma só '
              || 'faixa: apague as faixas de que nada foi tirado (DELETE FROM ETIQUETA WHERE CODIGO = faixa) e, se '
              || 'mais de uma foi usada, dê às outras um número de solicitação novo (UPDATE ETIQUETA SET '
              || 'SOLICITACAO = ''número novo'' WHERE CODIGO = faixa), como mostra o README em "Atualização do '
              || 'banco". Depois rode db/upgrade de novo.';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C
                  INNER JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME
                  WHERE C.RDB$RELATION_NAME = 'ETIQUETA' AND C.RDB$CONSTRAINT_TYPE = 'UNIQUE'
                    AND S.RDB$FIELD_NAME = 'SOLICITACAO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE ETIQUETA ADD CONSTRAINT UQ_ETIQUETA_SOLICITACAO UNIQUE (SOLICITACAO)';
END^

SET TERM ; ^
COMMIT;
