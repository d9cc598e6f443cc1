-- The login admin is linked to employee 1, and every rule of two people
-- (the serology typed and conferred, the two release checks) counts
-- employees: employee 1 must be the person who uses admin. db/create now
-- asks for that person's name; a site made before has employee 1 as it made
-- him, "Administrador", who is nobody, and whoever uses admin and also has a
-- user of his own counts as two people. Its administrator is told so once,
-- at his login: the row here is the warning owed, DADO_EM when it was given
-- and USUARIO to whom (the program writes them). db/create, which asked for
-- the name, records it as given. The step can run again: the table is made
-- and the row added only where missing.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'AVISO_ADMINISTRADOR')) THEN
    EXECUTE STATEMENT 'CREATE TABLE AVISO_ADMINISTRADOR (
        CODIGO                         SMALLINT NOT NULL,
        DADO_EM                        TIMESTAMP,
        USUARIO                        INTEGER,
        CONSTRAINT PK_AVISO_ADMINISTRADOR PRIMARY KEY (CODIGO),
        CONSTRAINT CK_AVISO_ADMINISTRADOR_UNICO CHECK (CODIGO = 1))';
END^

SET TERM ; ^
COMMIT;

INSERT INTO AVISO_ADMINISTRADOR (CODIGO)
  SELECT 1 FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM AVISO_ADMINISTRADOR WHERE CODIGO = 1);
COMMIT;
