-- The registers a new site starts with (db/create gives them here too),
-- given to a site made before them only where that changes nothing it
-- chose: the irregular antibody exam (13) gets the negative as its default
-- result when it has none; the serology panel is added where the exam
-- register holds no exam but 13; the standard ABO/RhD compatibility where
-- the compatibility register is empty; the administrator's own employee
-- (code 1) where the employee register holds none but the blank one (0).
-- db/upgrade then links the user admin to that employee. Each value filled
-- and each row added is kept in ATUALIZACAO_VALOR_ALTERADO (an added row:
-- its key, nothing before, what it holds after). Each part looks first, so
-- the step can run again.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE ANTES VARCHAR(60);
BEGIN
  FOR SELECT RESULTADO_PADRAO FROM EXAME WHERE CODIGO = 13 AND COALESCE(TRIM(RESULTADO_PADRAO), '') = ''
      INTO :ANTES DO
  BEGIN
    UPDATE EXAME SET RESULTADO_PADRAO = 'NEG' WHERE CODIGO = 13;
    INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS)
      VALUES ('019-cadastros-iniciais.sql', 'EXAME', 'RESULTADO_PADRAO', 13, :ANTES, 'NEG');
  END
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE CODIGO INTEGER;
  DECLARE NOME VARCHAR(60);
  DECLARE N BIGINT;
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM EXAME WHERE CODIGO <> 13)) THEN
  BEGIN
    FOR SELECT CODIGO, NOME FROM (
          SELECT 1 AS CODIGO, CAST('HIV 1/2 (Anti-HIV)' AS VARCHAR(60)) AS NOME FROM RDB$DATABASE
          UNION ALL SELECT 2, 'HBsAg' FROM RDB$DATABASE
          UNION ALL SELECT 3, 'Anti-HBc' FROM RDB$DATABASE
          UNION ALL SELECT 4, 'Anti-HCV' FROM RDB$DATABASE
          UNION ALL SELECT 5, 'Doença de Chagas' FROM RDB$DATABASE
          UNION ALL SELECT 6, 'Sífilis' FROM RDB$DATABASE
          UNION ALL SELECT 7, 'HTLV I/II' FROM RDB$DATABASE
          UNION ALL SELECT 8, 'Hemoglobina S' FROM RDB$DATABASE)
        ORDER BY 1 INTO :CODIGO, :NOME DO
    BEGIN
      -- The infectious markers reject the donation when not negative;
      -- hemoglobin S only restricts a component's use.
      INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, RESULTADO_PADRAO, SITUACAO, BLOQUEIA_CARTEIRA)
        VALUES (:CODIGO, :CODIGO, :NOME, 'NEG', 'Ativo', CASE WHEN :CODIGO <= 7 THEN 1 ELSE 0 END);
      INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS)
        VALUES ('019-cadastros-iniciais.sql', 'EXAME', 'CODIGO', :CODIGO, NULL, :NOME);
    END
    -- A new exam of the register gets a code above the panel's and 13.
    IF (GEN_ID(EXAME_GEN, 0) < 13) THEN
      N = GEN_ID(EXAME_GEN, 13 - GEN_ID(EXAME_GEN, 0));
  END
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE COMPONENTE INTEGER;
  DECLARE RECEPTOR INTEGER;
  DECLARE DOADOR INTEGER;
  DECLARE CODIGO INTEGER;
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM COMPATIBILIDADE_CS)) THEN
    FOR SELECT C.CODIGO, R.CODIGO, D.CODIGO FROM COMPONENTE_SANGUINEO C CROSS JOIN TIPO_SANGUINEO R
          CROSS JOIN TIPO_SANGUINEO D
        WHERE C.CODIGO_SHT IN ('01', '02', '03', '04', '05', '06', '07', '08', '11')
          AND R.GRUPO IN ('O', 'A', 'B', 'AB') AND R.FATOR_RH IN ('Positivo', 'Negativo')
          AND D.GRUPO IN ('O', 'A', 'B', 'AB') AND D.FATOR_RH IN ('Positivo', 'Negativo')
          AND (C.CODIGO_SHT NOT IN ('01', '02', '06', '07') OR D.FATOR_RH = 'Negativo' OR R.FATOR_RH = 'Positivo')
          AND ((C.CODIGO_SHT = '01' AND D.GRUPO = R.GRUPO)
               OR (C.CODIGO_SHT = '02' AND (D.GRUPO = 'O' OR D.GRUPO = R.GRUPO OR R.GRUPO = 'AB'))
               OR (C.CODIGO_SHT NOT IN ('01', '02') AND (D.GRUPO = R.GRUPO OR D.GRUPO = 'AB' OR R.GRUPO = 'O')))
        ORDER BY C.CODIGO, R.CODIGO, D.CODIGO
        INTO :COMPONENTE, :RECEPTOR, :DOADOR DO
    BEGIN
      INSERT INTO COMPATIBILIDADE_CS (COMPONENTE_SANGUINEO, TIPO_SANGUINEO_RECEPTOR, TIPO_SANGUINEO_DOADOR)
        VALUES (:COMPONENTE, :RECEPTOR, :DOADOR) RETURNING CODIGO INTO :CODIGO;
      INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS)
        VALUES ('019-cadastros-iniciais.sql', 'COMPATIBILIDADE_CS', 'CODIGO', :CODIGO, NULL,
                'COMPONENTE ' || :COMPONENTE || ', RECEPTOR ' || :RECEPTOR || ', DOADOR ' || :DOADOR);
    END
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE N BIGINT;
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM FUNCIONARIO WHERE CODIGO <> 0)) THEN
  BEGIN
    INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (1, 'Administrador', 'Ativo');
    INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS)
      VALUES ('019-cadastros-iniciais.sql', 'FUNCIONARIO', 'CODIGO', 1, NULL, 'Administrador');
    -- The site's own staff start at 2.
    IF (GEN_ID(FUNCIONARIO_GEN, 0) < 1) THEN
      N = GEN_ID(FUNCIONARIO_GEN, 1 - GEN_ID(FUNCIONARIO_GEN, 0));
  END
END^

SET TERM ; ^
COMMIT;
