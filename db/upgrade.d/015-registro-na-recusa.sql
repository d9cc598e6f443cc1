-- The registration a refusal names reads as every window writes it: the
-- number, a point and the year's two digits ("301.07", the number alone
-- without a year). The procedure is made again as step 014 makes it, but
-- for that text. It may run again.

SET TERM ^ ;

-- The registration a donor is saved with (DOADOR his code, NR and ANO as
-- written): the next number of the year when it has none, the one written
-- when no other donor holds it, the count then passing it. Refused, naming
-- the donor, when another holds it.
CREATE OR ALTER PROCEDURE DOADOR_REGISTRO_DO (DOADOR INTEGER, NR INTEGER, ANO SMALLINT)
RETURNS (REGISTRO INTEGER, REGISTRO_ANO SMALLINT)
AS
DECLARE VARIABLE OUTRO INTEGER;
DECLARE VARIABLE NOME VARCHAR(200);
BEGIN
  REGISTRO = NR;
  REGISTRO_ANO = ANO;
  IF (NR IS NULL OR NR <= 0) THEN
  BEGIN
    IF (ANO IS NULL OR ANO < 0) THEN
      REGISTRO_ANO = MOD(EXTRACT(YEAR FROM CURRENT_DATE), 100);
    SELECT NR FROM DOADOR_REGISTRO_CONTA(:REGISTRO_ANO, NULL) INTO :REGISTRO;
  END
  ELSE
  BEGIN
    SELECT FIRST 1 CODIGO, TRIM(NOME) FROM DOADOR
      WHERE CODIGO_NR = :NR AND CODIGO_ANO IS NOT DISTINCT FROM :ANO AND CODIGO IS DISTINCT FROM :DOADOR
      INTO :OUTRO, :NOME;
    IF (OUTRO IS NOT NULL) THEN
      EXCEPTION E_REGISTRO_DOADOR 'O registro ' || NR
                || COALESCE('.' || IIF(ANO BETWEEN 0 AND 9, '0' || ANO, CAST(ANO AS VARCHAR(6))), '')
                || ' já é do doador '
                || COALESCE(NOME, '') || ' (código ' || OUTRO || '). Digite outro registro ou deixe-o em branco '
                || 'para receber o próximo do ano.';
    IF (ANO >= 0) THEN
      SELECT NR FROM DOADOR_REGISTRO_CONTA(:ANO, :NR) INTO :REGISTRO;
  END
  SUSPEND;
END^

SET TERM ; ^
COMMIT;
