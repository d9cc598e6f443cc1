-- A label request is a number: "077" and "77" are the same request, stored
-- one way (digits without leading zeros), so that the unique key on the
-- request holds for both. Requests stored in both forms are listed, as
-- requests stored twice are, and nothing is changed until someone has left
-- one range per request. A new range is saved holding the one row of
-- ETIQUETA_GRAVACAO, so that two workstations never both store ranges that
-- overlap. Every part looks first and changes only what is missing.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_ATUALIZACAO_BANCO')) THEN
    EXECUTE STATEMENT 'CREATE EXCEPTION E_ATUALIZACAO_BANCO ''Atualização do banco interrompida''';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ETIQUETA_GRAVACAO')) THEN
    EXECUTE STATEMENT 'CREATE TABLE ETIQUETA_GRAVACAO (CODIGO INTEGER NOT NULL, '
                      || 'CONSTRAINT PK_ETIQUETA_GRAVACAO PRIMARY KEY (CODIGO))';
END^

-- The request as stored: a text of digits loses its blanks and leading
-- zeros ("0" stays "0"); any other text is kept as it is.
CREATE OR ALTER FUNCTION ETIQUETA_SOLICITACAO (SOLICITACAO VARCHAR(20))
RETURNS VARCHAR(20)
AS
DECLARE VARIABLE NUMERO VARCHAR(20);
BEGIN
  IF (NOT TRIM(SOLICITACAO) SIMILAR TO '[0-9]+') THEN
    RETURN SOLICITACAO;
  NUMERO = TRIM(LEADING '0' FROM TRIM(SOLICITACAO));
  RETURN IIF(NUMERO = '', '0', NUMERO);
END^

SET TERM ; ^
COMMIT;
UPDATE OR INSERT INTO ETIQUETA_GRAVACAO (CODIGO) VALUES (1) MATCHING (CODIGO);
COMMIT;
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE REPETIDAS VARCHAR(500) = '';
  DECLARE VARIABLE MAIS INTEGER = 0;
  DECLARE VARIABLE PEDIDO VARCHAR(20);
  DECLARE VARIABLE FAIXAS INTEGER;
  DECLARE VARIABLE ITEM VARCHAR(400);
BEGIN
  FOR SELECT ETIQUETA_SOLICITACAO(SOLICITACAO), COUNT(*) FROM ETIQUETA GROUP BY 1 HAVING COUNT(*) > 1 ORDER BY 1
      INTO :PEDIDO, :FAIXAS DO
  BEGIN
    SELECT 'solicitação ' || TRIM(:PEDIDO) || ': ' || LIST(F.FAIXA, ', ')
           || IIF(:FAIXAS > 3, ' e mais ' || (:FAIXAS - 3) || ' faixas', '')
      FROM (SELECT FIRST 3 'faixa ' || E.CODIGO || ' "' || E.SOLICITACAO || '"' || ' (' || E.NUMERO_INICIAL || ' a ' || E.NUMERO_FINAL
                   || ', ' || COALESCE('tirados até ' || E.ULTIMO_NUMERO, 'nada tirado') || ')' AS FAIXA
              FROM ETIQUETA E WHERE ETIQUETA_SOLICITACAO(E.SOLICITACAO) = :PEDIDO ORDER BY E.CODIGO) F
      INTO :ITEM;
    IF (MAIS = 0 AND CHAR_LENGTH(REPETIDAS) + CHAR_LENGTH(ITEM) < 480) THEN
      REPETIDAS = IIF(REPETIDAS = '', ITEM, REPETIDAS || '; ' || ITEM);
    ELSE
      MAIS = MAIS + 1;
  END
  IF (REPETIDAS <> '') THEN
    EXCEPTION E_ATUALIZACAO_BANCO 'A mesma solicitação de etiqueta está registrada com zeros à esquerda ou espaços: ' || REPETIDAS
              || IIF(MAIS > 0, ' e mais ' || MAIS || ' solicitações', '') || '. Em cada solicitação deixe uma só '
              || 'faixa: apague as faixas de que nada foi tirado (DELETE FROM ETIQUETA WHERE CODIGO = faixa) e, se '
              || 'mais de uma foi usada, dê às outras um número de solicitação novo (UPDATE ETIQUETA SET '
              || 'SOLICITACAO = ''número novo'' WHERE CODIGO = faixa), como mostra o README em "Atualização do '
              || 'banco". Depois rode db/upgrade de novo.';
  UPDATE ETIQUETA SET SOLICITACAO = ETIQUETA_SOLICITACAO(SOLICITACAO)
    WHERE SOLICITACAO IS DISTINCT FROM ETIQUETA_SOLICITACAO(SOLICITACAO);
END^

-- Whatever writes a request, it is stored as a number.
CREATE OR ALTER TRIGGER ETIQUETA_SOLICITACAO_BIU FOR ETIQUETA ACTIVE BEFORE INSERT OR UPDATE POSITION 1 AS
BEGIN
  NEW.SOLICITACAO = ETIQUETA_SOLICITACAO(NEW.SOLICITACAO);
END^

SET TERM ; ^
COMMIT;
