-- Dates that decide which donations an exam holds. An exam is required
-- from a date already come (EXAME.EXIGIDO_DESDE, today or before): one
-- still to come spares every donation until then. A donation's date is
-- fixed once it has a collection: moved before an exam's date it would be
-- spared the exam, and its components' expiry counts from it. Either is
-- refused whatever program writes it, naming the exam or the donation; the
-- windows say the same before they save. A date a row already holds is
-- left as it is: the exam's is refused only when written.
-- Each part makes again, so the step can run again.

CREATE OR ALTER EXCEPTION E_DATA_FIXA 'A data não pode ser gravada.';
COMMIT;

SET TERM ^ ;

CREATE OR ALTER TRIGGER EXAME_EXIGIDO_DESDE FOR EXAME ACTIVE BEFORE INSERT OR UPDATE POSITION 5 AS
BEGIN
  IF (NEW.EXIGIDO_DESDE > CURRENT_DATE
      AND (INSERTING OR NEW.EXIGIDO_DESDE IS DISTINCT FROM OLD.EXIGIDO_DESDE)) THEN
    EXCEPTION E_DATA_FIXA 'O exame ' || COALESCE(NULLIF(TRIM(NEW.DESCRICAO), ''), 'de código ' || NEW.CODIGO)
      || ' não pode ser exigido desde ' || LPAD(EXTRACT(DAY FROM NEW.EXIGIDO_DESDE), 2, '0') || '/'
      || LPAD(EXTRACT(MONTH FROM NEW.EXIGIDO_DESDE), 2, '0') || '/' || EXTRACT(YEAR FROM NEW.EXIGIDO_DESDE)
      || ', depois de hoje: digite hoje ou uma data anterior.';
END^

CREATE OR ALTER TRIGGER DOACAO_DATA_FIXA FOR DOACAO ACTIVE BEFORE UPDATE POSITION 6 AS
BEGIN
  IF (NEW.DATA IS DISTINCT FROM OLD.DATA AND EXISTS (SELECT 1 FROM COLETA WHERE DOACAO = OLD.CODIGO)) THEN
    EXCEPTION E_DATA_FIXA 'A data da doação ' || COALESCE(OLD.NUMERO, OLD.CODIGO)
      || ' não pode ser alterada depois da coleta!';
END^

SET TERM ; ^
COMMIT;
