-- The year of a donor's registration (DOADOR.CODIGO_ANO) is two digits, the
-- year minus 2000: a year of this century written whole (301.2026) is the
-- same registration as its two digits (301.26), so the database takes it as
-- such before its check and its save, and refuses any other year outside
-- 0 to 99. The years stored whole become their two digits, each kept before
-- and after in ATUALIZACAO_VALOR_ALTERADO, where the donor has a number and
-- no other donor holds it so written; step 018 names the rest (another
-- donor's registration, a year of another century, a donor without a number,
-- whom a new year would number) and adds the key that refuses such a year
-- once none is left. The first number of a year reads the greatest of its
-- donors through an index led by the year. Every part looks first and
-- changes only what is missing.

SET TERM ^ ;

-- Led by the year, descending: the greatest number of a year is its first
-- entry.
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_DOADOR_REGISTRO_ANO')) THEN
    EXECUTE STATEMENT 'CREATE DESCENDING INDEX IX_DOADOR_REGISTRO_ANO ON DOADOR (CODIGO_ANO, CODIGO_NR)';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- The registration a donor is saved with (DOADOR his code, NR and ANO as
-- written): the next number of the year when it has none, the one written
-- when no other donor holds it, the count then passing it. A year of this
-- century written whole is its two digits; any other year outside 0 to 99 is
-- refused, as is a number another donor holds, naming him.
CREATE OR ALTER PROCEDURE DOADOR_REGISTRO_DO (DOADOR INTEGER, NR INTEGER, ANO SMALLINT)
RETURNS (REGISTRO INTEGER, REGISTRO_ANO SMALLINT)
AS
DECLARE VARIABLE OUTRO INTEGER;
DECLARE VARIABLE NOME VARCHAR(200);
BEGIN
  REGISTRO = NR;
  REGISTRO_ANO = IIF(ANO BETWEEN 2000 AND 2099, ANO - 2000, ANO);
  IF (NR IS NULL OR NR <= 0) THEN
  BEGIN
    IF (REGISTRO_ANO IS NULL OR REGISTRO_ANO < 0) THEN
      REGISTRO_ANO = MOD(EXTRACT(YEAR FROM CURRENT_DATE), 100);
  END
  IF (REGISTRO_ANO NOT BETWEEN 0 AND 99) THEN
    EXCEPTION E_REGISTRO_DOADOR 'O ano do registro ' || ANO || ' não serve: o ano do registro tem dois dígitos, '
              || 'o ano menos 2000 (' || MOD(EXTRACT(YEAR FROM CURRENT_DATE), 100) || ' para '
              || EXTRACT(YEAR FROM CURRENT_DATE) || ').';
  IF (NR IS NULL OR NR <= 0) THEN
    SELECT NR FROM DOADOR_REGISTRO_CONTA(:REGISTRO_ANO, NULL) INTO :REGISTRO;
  ELSE
  BEGIN
    SELECT FIRST 1 CODIGO, TRIM(NOME) FROM DOADOR
      WHERE CODIGO_NR = :NR AND CODIGO_ANO IS NOT DISTINCT FROM :REGISTRO_ANO AND CODIGO IS DISTINCT FROM :DOADOR
      INTO :OUTRO, :NOME;
    IF (OUTRO IS NOT NULL) THEN
      EXCEPTION E_REGISTRO_DOADOR 'O registro ' || NR
                || COALESCE('.' || IIF(REGISTRO_ANO BETWEEN 0 AND 9, '0' || REGISTRO_ANO,
                                       CAST(REGISTRO_ANO AS VARCHAR(6))), '')
                || ' já é do doador '
                || COALESCE(NOME, '') || ' (código ' || OUTRO || '). Digite outro registro ou deixe-o em branco '
                || 'para receber o próximo do ano.';
    IF (REGISTRO_ANO >= 0) THEN
      SELECT NR FROM DOADOR_REGISTRO_CONTA(:REGISTRO_ANO, :NR) INTO :REGISTRO;
  END
  SUSPEND;
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

-- The years written whole whose two digits no other donor holds with the
-- same number. A donor without a number keeps his year here: the trigger
-- would give him the new year's next number.
EXECUTE BLOCK AS
  DECLARE VARIABLE CODIGO INTEGER;
  DECLARE VARIABLE ANO SMALLINT;
BEGIN
  FOR SELECT D.CODIGO, D.CODIGO_ANO FROM DOADOR D
      WHERE D.CODIGO_ANO BETWEEN 2000 AND 2099 AND D.CODIGO_NR > 0
        AND NOT EXISTS (SELECT 1 FROM DOADOR O
                        WHERE O.CODIGO_NR = D.CODIGO_NR AND O.CODIGO_ANO = D.CODIGO_ANO - 2000)
      INTO :CODIGO, :ANO
  DO
  BEGIN
    UPDATE DOADOR SET CODIGO_ANO = :ANO - 2000 WHERE CODIGO = :CODIGO;
    INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS)
      VALUES ('017-ano-do-registro.sql', 'DOADOR', 'CODIGO_ANO', :CODIGO, :ANO, :ANO - 2000);
  END
END^

SET TERM ; ^
COMMIT;
