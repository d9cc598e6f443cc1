-- The letters' list of donations to print reads those marked to send. Made
-- only when missing, so that a run cut after it runs again.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_DOACAO_ENVIAR_CARTA')) THEN
    EXECUTE STATEMENT 'CREATE INDEX IX_DOACAO_ENVIAR_CARTA ON DOACAO (ENVIAR_CARTA)';
END^

SET TERM ; ^

COMMIT;
