-- What db/create gave a new site that was not the site's own: its two
-- placeholder cities (1, the blank choice, and 2, "OUTRAS (ESTRANGEIRO)")
-- sat in RN, so every city picker of a site elsewhere offered
-- "OUTRAS (ESTRANGEIRO) - RN"; the serology causes of step 020 carried the
-- state code "99", which no site chose. A placeholder row still exactly as
-- db/create or step 020 made it loses the state or the code (each value
-- kept before and after in ATUALIZACAO_VALOR_ALTERADO); a row the site has
-- touched is left as it is. The unit's phone and fax take the stored form
-- of every other phone, "(81)-3182-4600" or "(81)-99123-4567", longer than
-- their 13 characters. Each part looks first, so the step can run again.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS RF INNER JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
              WHERE RF.RDB$RELATION_NAME = 'CONFIGURACAO' AND RF.RDB$FIELD_NAME = 'TELEFONE'
                AND F.RDB$CHARACTER_LENGTH < 20)) THEN
    EXECUTE STATEMENT 'ALTER TABLE CONFIGURACAO ALTER COLUMN TELEFONE TYPE VARCHAR(20)';
  IF (EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS RF INNER JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
              WHERE RF.RDB$RELATION_NAME = 'CONFIGURACAO' AND RF.RDB$FIELD_NAME = 'FAX'
                AND F.RDB$CHARACTER_LENGTH < 20)) THEN
    EXECUTE STATEMENT 'ALTER TABLE CONFIGURACAO ALTER COLUMN FAX TYPE VARCHAR(20)';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE CODIGO INTEGER;
  DECLARE ESTADO INTEGER;
BEGIN
  FOR SELECT CODIGO, ESTADO FROM CIDADE
      WHERE ((CODIGO = 1 AND NOME = '') OR (CODIGO = 2 AND NOME = 'OUTRAS (ESTRANGEIRO)'))
        AND ESTADO = 20 AND COALESCE(MUNICIPIO_SHT, 0) = 0
      INTO :CODIGO, :ESTADO DO
  BEGIN
    UPDATE CIDADE SET ESTADO = NULL WHERE CODIGO = :CODIGO;
    INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS)
      VALUES ('029-valores-de-exemplo.sql', 'CIDADE', 'ESTADO', :CODIGO, :ESTADO, NULL);
  END

  FOR SELECT CODIGO FROM CAUSA_REJEICAO
      WHERE GRUPO = 'Sorologia' AND TEMPO = 'Definitivo' AND CODIGO_SHT = '99' AND INDIVIDUALIZA_RELATORIO = 1
        AND DESCRICAO IN ('Sorologia reagente/inconclusiva: HIV 1/2 (Anti-HIV)',
                          'Sorologia reagente/inconclusiva: HBsAg',
                          'Sorologia reagente/inconclusiva: Anti-HBc',
                          'Sorologia reagente/inconclusiva: Anti-HCV',
                          'Sorologia reagente/inconclusiva: Doença de Chagas',
                          'Sorologia reagente/inconclusiva: Sífilis',
                          'Sorologia reagente/inconclusiva: HTLV I/II')
      INTO :CODIGO DO
  BEGIN
    UPDATE CAUSA_REJEICAO SET CODIGO_SHT = '' WHERE CODIGO = :CODIGO;
    INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS)
      VALUES ('029-valores-de-exemplo.sql', 'CAUSA_REJEICAO', 'CODIGO_SHT', :CODIGO, '99', '');
  END
END^

SET TERM ; ^
COMMIT;
