-- The donor's card prints the donation's hematocrit on the line of the exam
-- the register marks as the hematocrit (EXAME.HEMATOCRITO), never on the
-- line of any exam left without a default: such an exam prints its own
-- result. A site's exam is marked here only where its name leaves no doubt:
-- described or on the card as "Hematócrito" (with or without the accent),
-- without a default, not marking a donation as rejected; each exam marked is
-- kept in ATUALIZACAO_VALOR_ALTERADO (nothing before, 1 after). Only an exam
-- never marked either way is looked at, so the step can run again.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'EXAME' AND RDB$FIELD_NAME = 'HEMATOCRITO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE EXAME ADD HEMATOCRITO SMALLINT';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

EXECUTE BLOCK AS
DECLARE VARIABLE CODIGO INTEGER;
BEGIN
  FOR SELECT E.CODIGO FROM EXAME E
      WHERE E.HEMATOCRITO IS NULL
        AND (UPPER(TRIM(E.DESCRICAO)) IN ('HEMATÓCRITO', 'HEMATOCRITO')
             OR UPPER(TRIM(E.LEGENDA_CARTEIRA)) IN ('HEMATÓCRITO', 'HEMATOCRITO'))
        AND COALESCE(TRIM(E.RESULTADO_PADRAO), '') = '' AND COALESCE(E.BLOQUEIA_CARTEIRA, 0) = 0
      ORDER BY E.CODIGO INTO :CODIGO DO
  BEGIN
    UPDATE EXAME SET HEMATOCRITO = 1 WHERE CODIGO = :CODIGO;
    INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS)
      VALUES ('054-hematocrito-do-exame.sql', 'EXAME', 'HEMATOCRITO', :CODIGO, NULL, '1');
  END
END^

SET TERM ; ^
COMMIT;
