-- The year of a donor's registration (DOADOR.CODIGO_ANO) is two digits, the
-- year minus 2000: a year of this century written whole (301.2026) is the
-- same registration as its two digits (301.26), so the database takes it as
-- such before its check and its save, and refuses any other year outside
-- 0 to 99. The years stored whole become their two digits, each kept before
-- and after in ATUALIZACAO_VALOR_ALTERADO, where no other donor holds the
-- number so written; those that cannot (another donor's registration, a
-- year of another century) are named and the step stops until each is set
-- right; then the key that refuses such a year is added. The first number
-- of a year reads the greatest of its donors through an index led by the
-- year. Every part looks first and changes only what is missing.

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
-- same number.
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
SET TERM ^ ;

-- What is left outside 0 to 99 is named, with the donor who holds the
-- registration it would become; the key comes once nothing is.
EXECUTE BLOCK AS
  DECLARE VARIABLE FORA VARCHAR(600);
  DECLARE VARIABLE MAIS INTEGER;
BEGIN
  SELECT SUBSTRING(LIST(R.TEXTO, '; ') FROM 1 FOR 600) FROM (
      SELECT FIRST 5 D.CODIGO_NR || '.' || D.CODIGO_ANO || ' (' || D.CODIGO || ' ' || SUBSTRING(TRIM(D.NOME) FROM 1 FOR 60)
                     || COALESCE((SELECT FIRST 1 ', ' || D.CODIGO_NR || '.'
                                         || IIF(O.CODIGO_ANO BETWEEN 0 AND 9, '0' || O.CODIGO_ANO,
                                                CAST(O.CODIGO_ANO AS VARCHAR(6)))
                                         || ' já é de ' || O.CODIGO || ' ' || SUBSTRING(TRIM(O.NOME) FROM 1 FOR 60)
                                  FROM DOADOR O
                                  WHERE D.CODIGO_ANO BETWEEN 2000 AND 2099 AND O.CODIGO_NR = D.CODIGO_NR
                                    AND O.CODIGO_ANO = D.CODIGO_ANO - 2000), '')
                     || ')' AS TEXTO
        FROM DOADOR D WHERE D.CODIGO_ANO > 99 OR D.CODIGO_ANO < 0
        ORDER BY D.CODIGO_ANO, D.CODIGO_NR) R
    INTO :FORA;
  SELECT COUNT(*) - 5 FROM DOADOR D WHERE D.CODIGO_ANO > 99 OR D.CODIGO_ANO < 0 INTO :MAIS;
  IF (FORA IS NOT NULL) THEN
    EXCEPTION E_ATUALIZACAO_BANCO 'DOADOR.CODIGO_ANO tem anos de registro que não passam a dois dígitos '
              || '(registro e doador): ' || FORA || IIF(MAIS > 0, ' e mais ' || MAIS, '')
              || '. Dê a cada um outro registro ou o ano com dois dígitos (o ano menos 2000; com o número em '
              || 'branco recebe o próximo do ano) e atualize o banco de novo.';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'CK_DOADOR_REGISTRO_ANO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE DOADOR ADD CONSTRAINT CK_DOADOR_REGISTRO_ANO CHECK (CODIGO_ANO BETWEEN 0 AND 99)';
END^

SET TERM ; ^
COMMIT;
