-- A donor's registration year is two digits (0 to 99), and the key
-- CK_DOADOR_REGISTRO_ANO holds it once no donor has another. Every year left
-- outside 0 to 99 after step 017 is named here (another donor's
-- registration, a year of another century, a donor without a number), with
-- the donor who holds the registration it would become, and the step stops
-- until each is set right; then the key is added. An earlier form of step
-- 017 added the key while such years were left (it skipped the donors
-- without a number, and a list it cut short could hide the rest), and the
-- engine does not check the rows already stored when a key is added: on
-- such a database the key goes until they are set right, and comes back
-- with them. The list holds as many as fit, each whole, and how many more.
-- Every part looks first and changes only what is missing.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (EXISTS (SELECT 1 FROM DOADOR WHERE CODIGO_ANO > 99 OR CODIGO_ANO < 0)
      AND EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'CK_DOADOR_REGISTRO_ANO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE DOADOR DROP CONSTRAINT CK_DOADOR_REGISTRO_ANO';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE FORA VARCHAR(600) = '';
  DECLARE VARIABLE MAIS INTEGER = 0;
  DECLARE VARIABLE ITEM VARCHAR(400);
BEGIN
  FOR SELECT COALESCE(D.CODIGO_NR || '.', 'sem número, ano ') || D.CODIGO_ANO || ' (' || D.CODIGO
             || COALESCE(' ' || SUBSTRING(TRIM(D.NOME) FROM 1 FOR 60), '')
             || COALESCE((SELECT FIRST 1 ', ' || O.CODIGO_NR || '.'
                                 || IIF(O.CODIGO_ANO BETWEEN 0 AND 9, '0' || O.CODIGO_ANO,
                                        CAST(O.CODIGO_ANO AS VARCHAR(6)))
                                 || ' já é de ' || O.CODIGO || COALESCE(' ' || SUBSTRING(TRIM(O.NOME) FROM 1 FOR 60), '')
                          FROM DOADOR O
                          WHERE D.CODIGO_ANO BETWEEN 2000 AND 2099 AND O.CODIGO_NR = D.CODIGO_NR
                            AND O.CODIGO_ANO = D.CODIGO_ANO - 2000), '')
             || ')'
        FROM DOADOR D WHERE D.CODIGO_ANO > 99 OR D.CODIGO_ANO < 0
        ORDER BY D.CODIGO_ANO, D.CODIGO_NR, D.CODIGO
        INTO :ITEM DO
  BEGIN
    -- Whole items only, in bytes: the message stays under the engine's
    -- limit whatever the names' letters.
    IF (MAIS = 0 AND OCTET_LENGTH(FORA) + OCTET_LENGTH(ITEM) + 2 <= 600) THEN
      FORA = IIF(FORA = '', ITEM, FORA || '; ' || ITEM);
    ELSE
      MAIS = MAIS + 1;
  END
  IF (FORA <> '' OR MAIS > 0) THEN
    EXCEPTION E_ATUALIZACAO_BANCO 'DOADOR.CODIGO_ANO tem anos de registro que não passam a dois dígitos '
              || '(registro e doador): ' || FORA || IIF(MAIS > 0, ' e mais ' || MAIS, '')
              || '. Dê a cada um outro registro ou o ano com dois dígitos (os dois últimos dígitos do ano: 98 '
              || 'para 1998, 24 para 2024; com o número em branco recebe o próximo do ano) e atualize o banco de '
              || 'novo.';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'CK_DOADOR_REGISTRO_ANO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE DOADOR ADD CONSTRAINT CK_DOADOR_REGISTRO_ANO CHECK (CODIGO_ANO BETWEEN 0 AND 99)';
END^

SET TERM ; ^
COMMIT;
