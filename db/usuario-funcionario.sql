-- Security database: a user's employee, once set, is his for good. One
-- login types as one person and confers as that same person; another
-- employee gets a user of his own. Made by db/create with security.sql and
-- made again by every db/upgrade (a database made before has it then).

CREATE OR ALTER EXCEPTION E_USUARIO_FUNCIONARIO 'O funcionário de um usuário não se altera.';
COMMIT;

SET TERM ^ ;

CREATE OR ALTER TRIGGER USUARIO_FUNCIONARIO_FIXO FOR USUARIO ACTIVE BEFORE UPDATE POSITION 0 AS
BEGIN
  IF (COALESCE(OLD.FUNCIONARIO, 0) > 0 AND NEW.FUNCIONARIO IS DISTINCT FROM OLD.FUNCIONARIO) THEN
    EXCEPTION E_USUARIO_FUNCIONARIO 'O usuário ' || COALESCE(TRIM(OLD.LOGIN), OLD.CODIGO) || ' é do funcionário '
                                    || OLD.FUNCIONARIO || ', e o funcionário de um usuário não se altera: para '
                                    || 'outro funcionário, crie um usuário novo.';
END^

SET TERM ; ^
COMMIT;
