-- What the database reads to judge a component's exit (BOLSA_SAIDA_RECUSA)
-- and a donation's fixed date must not change under a verdict already
-- given. These writes are refused, whatever program makes them, naming
-- what they refuse:
--  - a component moved to another donation or received bag: its verdict
--    would then be another donation's;
--  - a collection moved to another donation: it fixes its donation's date,
--    and would lend a label to another;
--  - a collection's label changed once its donation was processed or has
--    components: a released label swapped onto a held bag;
--  - a destination's kind (CODIGO_SHT, "03" is a discard, not judged) while
--    documents use it;
-- and these deletes, by the desks' user (the owner's and SYSDBA's tools may
-- still mend a database), which no window makes:
--  - a donation whose collection or serology conference was recorded (its
--    history takes that record with it), or that was signed;
--  - a collection once processed or with components (the collection window
--    deletes only before);
--  - a movement's row with a transfusion reaction recorded or a send the
--    SHT Web accepted, but with its document (the movement windows delete a
--    whole document, asking first).
-- Each part makes again, so the step can run again.

CREATE OR ALTER EXCEPTION E_SAIDA_FIXA 'O dado é lido pelo julgamento da saída do estoque e não pode ser alterado.';
COMMIT;

SET TERM ^ ;

-- 1 when the connection is the desks' user: neither SYSDBA nor the owner
-- of the structure.
CREATE OR ALTER FUNCTION SAIDA_USUARIO_ESTACAO RETURNS SMALLINT
AS
DECLARE VARIABLE DONO VARCHAR(63);
BEGIN
  SELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'DOACAO' INTO :DONO;
  RETURN IIF(CURRENT_USER = 'SYSDBA' OR CURRENT_USER IS NOT DISTINCT FROM DONO, 0, 1);
END^

CREATE OR ALTER TRIGGER BOLSA_ESTOQUE_ORIGEM_FIXA FOR BOLSA_ESTOQUE ACTIVE BEFORE UPDATE POSITION 4 AS
BEGIN
  IF (NEW.DOACAO IS DISTINCT FROM OLD.DOACAO OR NEW.BOLSA_EMPRESTIMO IS DISTINCT FROM OLD.BOLSA_EMPRESTIMO) THEN
    EXCEPTION E_SAIDA_FIXA 'O componente [' || OLD.CODIGO || '] não pode passar a outra doação nem a outra bolsa '
      || 'recebida: o componente é sempre da sua.';
END^

CREATE OR ALTER TRIGGER COLETA_ORIGEM_FIXA FOR COLETA ACTIVE BEFORE UPDATE POSITION 4 AS
BEGIN
  IF (NEW.DOACAO IS DISTINCT FROM OLD.DOACAO) THEN
    EXCEPTION E_SAIDA_FIXA 'A coleta da doação de código ' || OLD.DOACAO
      || ' não pode passar a outra doação.';
  IF (NEW.ETIQUETA_BOLSA IS DISTINCT FROM OLD.ETIQUETA_BOLSA
      AND (EXISTS (SELECT 1 FROM PROCESSAMENTO WHERE DOACAO = OLD.DOACAO)
           OR EXISTS (SELECT 1 FROM BOLSA_ESTOQUE WHERE DOACAO = OLD.DOACAO))) THEN
    EXCEPTION E_SAIDA_FIXA 'A etiqueta ' || COALESCE(OLD.ETIQUETA_BOLSA, '(em branco)')
      || ' não pode ser alterada: a doação já foi processada.';
END^

CREATE OR ALTER TRIGGER DESTINO_TIPO_FIXO FOR DESTINO ACTIVE BEFORE UPDATE POSITION 4 AS
BEGIN
  IF (TRIM(COALESCE(NEW.CODIGO_SHT, '')) IS DISTINCT FROM TRIM(COALESCE(OLD.CODIGO_SHT, ''))
      AND EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO WHERE DESTINO = OLD.CODIGO)) THEN
    EXCEPTION E_SAIDA_FIXA 'O código SHT do destino ' || COALESCE(NULLIF(TRIM(OLD.DESCRICAO), ''), OLD.CODIGO)
      || ' não pode ser alterado: há documentos com este destino.';
END^

CREATE OR ALTER TRIGGER DOACAO_EXCLUSAO FOR DOACAO ACTIVE BEFORE DELETE POSITION 4 AS
BEGIN
  IF (SAIDA_USUARIO_ESTACAO() = 1
      AND (OLD.SOROLOGIA_CONFERENTE > 0
           OR EXISTS (SELECT 1 FROM HISTORICO_DOACAO WHERE DOACAO = OLD.CODIGO AND HISTORICO IN (1, 8, 9)))) THEN
    EXCEPTION E_SAIDA_FIXA 'A doação ' || COALESCE(OLD.NUMERO, OLD.CODIGO)
      || ' não pode ser excluída: a coleta ou a conferência da sorologia já foi registrada.';
END^

CREATE OR ALTER TRIGGER COLETA_EXCLUSAO FOR COLETA ACTIVE BEFORE DELETE POSITION 4 AS
BEGIN
  IF (SAIDA_USUARIO_ESTACAO() = 1
      AND (EXISTS (SELECT 1 FROM PROCESSAMENTO WHERE DOACAO = OLD.DOACAO)
           OR EXISTS (SELECT 1 FROM BOLSA_ESTOQUE WHERE DOACAO = OLD.DOACAO))) THEN
    EXCEPTION E_SAIDA_FIXA 'A coleta da etiqueta ' || COALESCE(OLD.ETIQUETA_BOLSA, '(em branco)')
      || ' não pode ser excluída: a doação já foi processada.';
END^

-- Deleted with its document, the document's row is gone already.
CREATE OR ALTER TRIGGER BM_BE_EXCLUSAO FOR BOLSA_MOVIMENTO_BOLSA_ESTOQUE ACTIVE BEFORE DELETE POSITION 4 AS
BEGIN
  IF (SAIDA_USUARIO_ESTACAO() = 0
      OR NOT EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO WHERE CODIGO = OLD.BOLSA_MOVIMENTO)) THEN
    EXIT;
  IF (OLD.REACAO_TRANSFUSIONAL > 0
      OR EXISTS (SELECT 1 FROM B_MOV_R_TRA_B_MOV_B_EST WHERE BOLSA_MOVIMENTO_BOLSA_ESTOQUE = OLD.CODIGO)) THEN
    EXCEPTION E_SAIDA_FIXA 'A bolsa [' || OLD.BOLSA_ESTOQUE
      || '] não pode ser retirada do documento: há reação transfusional registrada.';
  IF (OLD.DATA_BMTS IS NOT NULL) THEN
    EXCEPTION E_SAIDA_FIXA 'A bolsa [' || OLD.BOLSA_ESTOQUE || '] não pode ser retirada do documento: o SHT Web '
      || 'aceitou o seu envio em ' || LPAD(EXTRACT(DAY FROM OLD.DATA_BMTS), 2, '0') || '/'
      || LPAD(EXTRACT(MONTH FROM OLD.DATA_BMTS), 2, '0') || '/' || EXTRACT(YEAR FROM OLD.DATA_BMTS) || '.';
END^

SET TERM ; ^
COMMIT;
