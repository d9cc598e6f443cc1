-- The list of the exams not done that hold a donation, which a refusal
-- names, follows the serology's rule for that donation: an exam the
-- donation was spared (dated before the exam's date, EXAME.EXIGIDO_DESDE)
-- holds nothing, so it is not named. The first line starts with the
-- exam's name (an IIF of '' and a character is a CHAR(1): a space).
-- Made again on every run.

SET TERM ^ ;

CREATE OR ALTER FUNCTION SOROLOGIA_PENDENTES (DOACAO INTEGER) RETURNS VARCHAR(8000)
AS
DECLARE VARIABLE NOME VARCHAR(80);
DECLARE VARIABLE TEXTO VARCHAR(8000) = '';
BEGIN
  FOR SELECT COALESCE(NULLIF(TRIM(E.DESCRICAO), ''), 'Exame ' || E.CODIGO) FROM EXAME E
      LEFT JOIN SOROLOGIA_REAGENTE SR ON SR.DOACAO = :DOACAO AND SR.EXAME = E.CODIGO
      WHERE SOROLOGIA_ESTADO_DOACAO(:DOACAO, E.CODIGO, IIF(SR.CODIGO IS NULL, 0, 1), SR.RESULTADO) = 1
      ORDER BY E.ORDEM, E.CODIGO INTO :NOME DO
    TEXTO = IIF(TEXTO = '', NOME, TEXTO || ASCII_CHAR(10) || NOME);
  RETURN NULLIF(TEXTO, '');
END^

SET TERM ; ^
COMMIT;
