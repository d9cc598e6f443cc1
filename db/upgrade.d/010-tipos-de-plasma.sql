-- Each plasma type of the processing (the list TIPO_COMPONENTE) names a
-- registered plasma component, by its initials or a word of its
-- description; a type that names none would make the processing announce a
-- plasma it cannot store. A database made with the earlier registers gets
-- what they lacked: "PLASMA NORMAL" takes the initials of its type, PC, and
-- "PLASMA ISENTO DE CRIOPRECIPITADO" (PIC) is added. Registers a site has
-- made its own are left as they are. Every part looks first and changes only
-- what is missing.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE CODIGO INTEGER;
BEGIN
  IF (EXISTS (SELECT 1 FROM LIST_SOURCE WHERE ITEM = 'TIPO_COMPONENTE' AND VALOR = 'PC')
      AND NOT EXISTS (SELECT 1 FROM COMPONENTE_SANGUINEO WHERE POSITION('PLASMA' IN DESCRICAO) > 0
                      AND (UPPER(TRIM(SIGLA)) = 'PC' OR POSITION('PC' IN DESCRICAO) > 0))) THEN
    UPDATE COMPONENTE_SANGUINEO SET SIGLA = 'PC'
      WHERE CODIGO = 4 AND DESCRICAO = 'PLASMA NORMAL' AND SIGLA = 'PN';
  IF (EXISTS (SELECT 1 FROM LIST_SOURCE WHERE ITEM = 'TIPO_COMPONENTE' AND VALOR = 'PIC')
      AND NOT EXISTS (SELECT 1 FROM COMPONENTE_SANGUINEO WHERE POSITION('PLASMA' IN DESCRICAO) > 0
                      AND (UPPER(TRIM(SIGLA)) = 'PIC' OR POSITION('PIC' IN DESCRICAO) > 0))) THEN
  BEGIN
    -- The register keeps its generator at least at the greatest code.
    SELECT MAXVALUE(COALESCE(MAX(CODIGO), 0), GEN_ID(COMPONENTE_SANGUINEO_GEN, 0)) + 1 FROM COMPONENTE_SANGUINEO
      INTO :CODIGO;
    CODIGO = GEN_ID(COMPONENTE_SANGUINEO_GEN, CODIGO - GEN_ID(COMPONENTE_SANGUINEO_GEN, 0));
    INSERT INTO COMPONENTE_SANGUINEO (CODIGO, CODIGO_SHT, DESCRICAO, PRAZO_VALIDADE, ARMAZENAMENTO, DENSIDADE,
                                      SIGLA, CODIGO_SHTW, COMPATIBILIDADE_RECEPTOR)
      VALUES (:CODIGO, LPAD(:CODIGO, 2, '0'), 'PLASMA ISENTO DE CRIOPRECIPITADO', 1825, 'Abaixo de -20 °C', 1.026,
              'PIC', NULL, 'Não');
  END
END^

SET TERM ; ^
COMMIT;
