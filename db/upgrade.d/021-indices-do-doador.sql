-- The reception's donor search reads a name's first hundred donors in the
-- order it shows them (name, birth date, mother): an index of those columns
-- is read down that order, so a first name alone or two letters read a
-- hundred donors instead of all that start so, sorted. Led by the name, it
-- also serves whatever looked names up by the name's own index, which goes.
-- The plain index of the registration had the columns of the unique key of
-- step 014: every donor's save kept both. Each part looks first and changes
-- only what is missing, so that a run cut after it runs again.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_DOADOR_NOME_ORDEM')) THEN
    EXECUTE STATEMENT 'CREATE INDEX IX_DOADOR_NOME_ORDEM ON DOADOR (NOME, NASCIMENTO, MAE)';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_DOADOR_NOME')) THEN
    EXECUTE STATEMENT 'DROP INDEX IX_DOADOR_NOME';
  IF (EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_DOADOR_REGISTRO')) THEN
    EXECUTE STATEMENT 'DROP INDEX IX_DOADOR_REGISTRO';
END^

SET TERM ; ^
COMMIT;
