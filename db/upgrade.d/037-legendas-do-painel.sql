-- The panel a new site starts with (step 019) prints: each exam of it gets
-- the legends and the report field its own prints look for, the card's
-- legend and position, and the donor's report's legend and form field of
-- the report template the program ships (templates/). Without them the
-- donor's report listed no exam, the card none, and the bag label and the
-- transfusion printouts found no irregular antibody screen (the exam whose
-- report legend is "PAI"); with every exam at card position 0, a reactive
-- result of one could be outweighed by another's negative ("or" is the
-- union of exams sharing a position).
--
-- Only an exam still exactly as the register made it is given them: its
-- code, order, description, default and situation as made, its report's
-- legends and field empty, and its card's legend and position empty or
-- already those given here (as the demo and a site that followed it set
-- them); an exam the site touched otherwise is left as it is. Each value filled is kept in ATUALIZACAO_VALOR_ALTERADO, before and
-- after. The block is one transaction, and a done exam no longer
-- matches, so the step can run again.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE CODIGO INTEGER;
  DECLARE NOME VARCHAR(60);
  DECLARE LEGENDA_CARTEIRA VARCHAR(30);
  DECLARE POSICAO_CARTEIRA SMALLINT;
  DECLARE LEGENDA_LAUDO VARCHAR(80);
  DECLARE CAMPO_LAUDO VARCHAR(30);
  DECLARE LEGENDA_LAUDO_GERAL VARCHAR(80);
  DECLARE C_ANTES VARCHAR(30);
  DECLARE P_ANTES SMALLINT;
  DECLARE L_ANTES VARCHAR(80);
  DECLARE F_ANTES VARCHAR(30);
  DECLARE G_ANTES VARCHAR(80);
  DECLARE CARTAO_VAZIO SMALLINT;
  DECLARE PASSO VARCHAR(100) = '037-legendas-do-painel.sql';
BEGIN
  FOR SELECT CODIGO, NOME, LEGENDA_CARTEIRA, POSICAO_CARTEIRA, LEGENDA_LAUDO, CAMPO_LAUDO, LEGENDA_LAUDO_GERAL FROM (
        SELECT 1 AS CODIGO, CAST('HIV 1/2 (Anti-HIV)' AS VARCHAR(60)) AS NOME,
               CAST('HIV' AS VARCHAR(30)) AS LEGENDA_CARTEIRA, CAST(1 AS SMALLINT) AS POSICAO_CARTEIRA,
               CAST('Anti-HIV 1/2' AS VARCHAR(80)) AS LEGENDA_LAUDO, CAST('HIV' AS VARCHAR(30)) AS CAMPO_LAUDO,
               CAST('Anti-HIV 1/2' AS VARCHAR(80)) AS LEGENDA_LAUDO_GERAL FROM RDB$DATABASE
        UNION ALL SELECT 2, 'HBsAg', 'HBsAg', 2, 'HBsAg', 'HBSAG', 'HBsAg' FROM RDB$DATABASE
        UNION ALL SELECT 3, 'Anti-HBc', 'Anti-HBc', 3, 'Anti-HBc', 'ANTIHBC', 'Anti-HBc' FROM RDB$DATABASE
        UNION ALL SELECT 4, 'Anti-HCV', 'Anti-HCV', 4, 'Anti-HCV', 'HCV', 'Anti-HCV' FROM RDB$DATABASE
        UNION ALL SELECT 5, 'Doença de Chagas', 'Chagas', 5, 'Doença de Chagas', 'CHAGAS', 'Doença de Chagas'
          FROM RDB$DATABASE
        UNION ALL SELECT 6, 'Sífilis', 'Sífilis', 6, 'Sífilis', 'SIFILIS', 'Sífilis' FROM RDB$DATABASE
        UNION ALL SELECT 7, 'HTLV I/II', 'HTLV', 7, 'HTLV I/II', 'HTLV', 'HTLV I/II' FROM RDB$DATABASE
        -- Reported by one word ("NEGATIVA"), with no general legend.
        UNION ALL SELECT 8, 'Hemoglobina S', 'Hb S', 8, 'Hemoglobina S', 'HBS', NULL FROM RDB$DATABASE
        -- Off the card; "PAI" is what the labels and the report look for.
        UNION ALL SELECT 13, 'Pesquisa de Anticorpos Irregulares', NULL, NULL, 'PAI', 'PAI', NULL
          FROM RDB$DATABASE)
      ORDER BY 1
      INTO :CODIGO, :NOME, :LEGENDA_CARTEIRA, :POSICAO_CARTEIRA, :LEGENDA_LAUDO, :CAMPO_LAUDO,
           :LEGENDA_LAUDO_GERAL DO
  BEGIN
    C_ANTES = NULL;
    P_ANTES = NULL;
    L_ANTES = NULL;
    F_ANTES = NULL;
    G_ANTES = NULL;
    IF (EXISTS (SELECT 1 FROM EXAME E WHERE E.CODIGO = :CODIGO AND E.ORDEM = :CODIGO AND E.DESCRICAO = :NOME
                  AND E.RESULTADO_PADRAO = 'NEG' AND E.SITUACAO = 'Ativo' AND E.DATA_INATIVACAO IS NULL
                  AND ((COALESCE(TRIM(E.LEGENDA_CARTEIRA), '') = '' AND COALESCE(E.POSICAO_CARTEIRA, 0) = 0)
                       OR (E.LEGENDA_CARTEIRA = :LEGENDA_CARTEIRA AND E.POSICAO_CARTEIRA = :POSICAO_CARTEIRA))
                  AND COALESCE(TRIM(E.LEGENDA_LAUDO), '') = '' AND COALESCE(E.POSICAO_LAUDO, 0) = 0
                  AND COALESCE(TRIM(E.CAMPO_LAUDO), '') = '' AND COALESCE(TRIM(E.LEGENDA_LAUDO_GERAL), '') = '')) THEN
    BEGIN
      SELECT E.LEGENDA_CARTEIRA, E.POSICAO_CARTEIRA, E.LEGENDA_LAUDO, E.CAMPO_LAUDO, E.LEGENDA_LAUDO_GERAL,
             IIF(COALESCE(TRIM(E.LEGENDA_CARTEIRA), '') = '' AND COALESCE(E.POSICAO_CARTEIRA, 0) = 0, 1, 0)
        FROM EXAME E WHERE E.CODIGO = :CODIGO INTO :C_ANTES, :P_ANTES, :L_ANTES, :F_ANTES, :G_ANTES, :CARTAO_VAZIO;
      IF (CARTAO_VAZIO = 0) THEN
      BEGIN
        -- The card's already as given here: only the report's are filled.
        LEGENDA_CARTEIRA = NULL;
        POSICAO_CARTEIRA = NULL;
      END
      UPDATE EXAME E SET E.LEGENDA_CARTEIRA = COALESCE(:LEGENDA_CARTEIRA, E.LEGENDA_CARTEIRA),
          E.POSICAO_CARTEIRA = COALESCE(:POSICAO_CARTEIRA, E.POSICAO_CARTEIRA),
          E.LEGENDA_LAUDO = :LEGENDA_LAUDO, E.CAMPO_LAUDO = :CAMPO_LAUDO,
          E.LEGENDA_LAUDO_GERAL = COALESCE(:LEGENDA_LAUDO_GERAL, E.LEGENDA_LAUDO_GERAL)
        WHERE E.CODIGO = :CODIGO;
      IF (LEGENDA_CARTEIRA IS NOT NULL) THEN
        INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS)
          VALUES (:PASSO, 'EXAME', 'LEGENDA_CARTEIRA', :CODIGO, :C_ANTES, :LEGENDA_CARTEIRA);
      IF (POSICAO_CARTEIRA IS NOT NULL) THEN
        INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS)
          VALUES (:PASSO, 'EXAME', 'POSICAO_CARTEIRA', :CODIGO, :P_ANTES, :POSICAO_CARTEIRA);
      INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS)
        VALUES (:PASSO, 'EXAME', 'LEGENDA_LAUDO', :CODIGO, :L_ANTES, :LEGENDA_LAUDO);
      INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS)
        VALUES (:PASSO, 'EXAME', 'CAMPO_LAUDO', :CODIGO, :F_ANTES, :CAMPO_LAUDO);
      IF (LEGENDA_LAUDO_GERAL IS NOT NULL) THEN
        INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS)
          VALUES (:PASSO, 'EXAME', 'LEGENDA_LAUDO_GERAL', :CODIGO, :G_ANTES, :LEGENDA_LAUDO_GERAL);
    END
  END
END^

SET TERM ; ^
COMMIT;
