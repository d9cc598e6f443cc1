-- A serology cause the exam register made for an exam it marked (before it
-- left the state-system code empty) carries the code "99", which nobody
-- chose, and such a cause's donations were sent under it. Where the cause
-- is still exactly as the register made it ("Sorologia reagente/
-- inconclusiva: " and an exam's name, definitive, group Sorologia, its own
-- line in the report, code "99") the code is left empty, as db/create's
-- causes have it, for the site to set; the old value is kept in
-- ATUALIZACAO_VALOR_ALTERADO. A cause the site touched stays as it is.
-- What it changed is no longer matched, so the step can run again.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE CODIGO INTEGER;
BEGIN
  FOR SELECT C.CODIGO FROM CAUSA_REJEICAO C
      WHERE C.GRUPO = 'Sorologia' AND C.TEMPO = 'Definitivo' AND C.CODIGO_SHT = '99'
        AND C.INDIVIDUALIZA_RELATORIO = 1 AND C.DESCRICAO STARTING WITH 'Sorologia reagente/inconclusiva: '
        AND EXISTS (SELECT 1 FROM EXAME E WHERE TRIM(E.DESCRICAO) <> ''
                    AND C.DESCRICAO = 'Sorologia reagente/inconclusiva: ' || TRIM(E.DESCRICAO))
      INTO :CODIGO DO
  BEGIN
    UPDATE CAUSA_REJEICAO SET CODIGO_SHT = '' WHERE CODIGO = :CODIGO;
    INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS)
      VALUES ('032-codigo-da-causa-do-exame.sql', 'CAUSA_REJEICAO', 'CODIGO_SHT', :CODIGO, '99', '');
  END
END^

SET TERM ; ^
COMMIT;
