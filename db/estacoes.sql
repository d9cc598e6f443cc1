-- The desks' database user: what the program does, and nothing else.
-- Run by db/create and db/upgrade at the end of their work on every database
-- (main, security, photos, postal codes), as the owner, after the context
-- variable ZELBO_ESTACOES of the attachment names the user (db/estacoes.sh).
-- The rights are read from what the database holds now, so whatever a step
-- made is covered the next time this runs, with no step granting anything:
--   the desks' user: SELECT, INSERT, UPDATE and DELETE of every table, but
--     for the short list below (DIREITOS); SELECT of every view; EXECUTE of
--     every procedure, function and package; USAGE of every sequence and
--     exception.
--     Never ALTER, DROP, a role or the right to grant: where it holds any
--     right but those, all it holds goes and those are given again. Nothing
--     of the database's own is granted to PUBLIC (which it is too);
--   each trigger, procedure, function and package: the rights over what its
--     body names (RDB$DEPENDENCIES), so that it does its work whoever calls
--     it: a log the desks may only read is written by its trigger all the
--     same.
-- Only what is missing is granted: a run that finds everything in place
-- changes nothing.
-- The user's name is kept in USUARIO_ESTACOES; another name given later
-- takes its place, and the one before loses every right here.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'USUARIO_ESTACOES')) THEN
    EXECUTE STATEMENT 'CREATE TABLE USUARIO_ESTACOES (
        CODIGO                         SMALLINT NOT NULL,
        NOME                           VARCHAR(63) NOT NULL,
        DATA                           TIMESTAMP NOT NULL,
        CONSTRAINT PK_USUARIO_ESTACOES PRIMARY KEY (CODIGO),
        CONSTRAINT CK_USUARIO_ESTACOES_UNICO CHECK (CODIGO = 1))';
END^

SET TERM ; ^
COMMIT;

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE USUARIO VARCHAR(63);
  DECLARE VARIABLE ANTES VARCHAR(63);
  DECLARE VARIABLE DONO VARCHAR(63);
  DECLARE VARIABLE NOME VARCHAR(63);
  DECLARE VARIABLE OBJETO VARCHAR(63);
  DECLARE VARIABLE TIPO SMALLINT;
  DECLARE VARIABLE DE SMALLINT;
  DECLARE VARIABLE DIREITO CHAR(1);
  DECLARE VARIABLE A VARCHAR(70);
  DECLARE VARIABLE DADOS INTEGER;
  DECLARE VARIABLE CERTOS INTEGER;
  DECLARE VARIABLE VEZES INTEGER;
  -- Each object and right (S select, I insert, U update, D delete, X
  -- execute, G usage) as RDB$USER_PRIVILEGES writes them: those of the
  -- desks' user, or (ROTINA 1) those a trigger, procedure or function may
  -- be given over what its body names: all it may do with rows, running,
  -- using.
  -- Takes from user U every right it holds, one by one: REVOKE ALL ON ALL
  -- opens the engine's security database, which fails while another
  -- program's embedded engine has it open. Only what cannot be named so
  -- (a right over the structure) is then taken all at once.
  DECLARE PROCEDURE TIRA (U VARCHAR(63)) AS
    DECLARE VARIABLE N VARCHAR(63);
    DECLARE VARIABLE T SMALLINT;
    DECLARE VARIABLE P CHAR(1);
    DECLARE VARIABLE C VARCHAR(63);
  BEGIN
    FOR SELECT DISTINCT TRIM(RDB$RELATION_NAME), RDB$OBJECT_TYPE, RDB$PRIVILEGE, TRIM(RDB$FIELD_NAME)
        FROM RDB$USER_PRIVILEGES
        WHERE RDB$USER = :U AND RDB$USER_TYPE = 8
          AND ((RDB$OBJECT_TYPE = 0 AND RDB$PRIVILEGE IN ('S', 'I', 'U', 'D', 'R'))
               OR (RDB$OBJECT_TYPE IN (5, 15, 18) AND RDB$PRIVILEGE = 'X')
               OR (RDB$OBJECT_TYPE IN (7, 14) AND RDB$PRIVILEGE = 'G')
               OR (RDB$OBJECT_TYPE = 13 AND RDB$PRIVILEGE = 'M'))
        INTO :N, :T, :P, :C DO
      EXECUTE STATEMENT 'REVOKE '
                        || IIF(T = 13, '"' || REPLACE(N, '"', '""') || '"',
                               DECODE(P, 'S', 'SELECT', 'I', 'INSERT', 'U', 'UPDATE', 'D', 'DELETE',
                                      'R', 'REFERENCES', 'X', 'EXECUTE', 'USAGE')
                               || IIF(C IS NULL, '', ' ("' || REPLACE(C, '"', '""') || '")')
                               || DECODE(T, 0, ' ON TABLE', 5, ' ON PROCEDURE', 15, ' ON FUNCTION',
                                         18, ' ON PACKAGE', 14, ' ON SEQUENCE', ' ON EXCEPTION')
                               || ' "' || REPLACE(N, '"', '""') || '"')
                        || ' FROM USER "' || REPLACE(U, '"', '""') || '"';
    IF (EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES WHERE RDB$USER = :U AND RDB$USER_TYPE = 8)) THEN
      EXECUTE STATEMENT 'REVOKE ALL ON ALL FROM USER "' || REPLACE(U, '"', '""') || '"';
  END
  DECLARE PROCEDURE DIREITOS (ROTINA SMALLINT) RETURNS (NOME CHAR(63), TIPO SMALLINT, DIREITO CHAR(1)) AS
  BEGIN
    FOR SELECT R.RDB$RELATION_NAME, 0, D.DIREITO
        FROM RDB$RELATIONS R
        CROSS JOIN (SELECT CAST('S' AS CHAR(1)) FROM RDB$DATABASE UNION ALL SELECT 'I' FROM RDB$DATABASE
                    UNION ALL SELECT 'U' FROM RDB$DATABASE UNION ALL SELECT 'D' FROM RDB$DATABASE) D (DIREITO)
        WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0
          AND (D.DIREITO = 'S'
               OR (R.RDB$VIEW_BLR IS NULL
                   AND (:ROTINA = 1
                        -- Read only: what the upgrade records (its steps,
                        -- where one stopped, each value a step changed),
                        -- the log of the release cut-off and the first date
                        -- its bound is read from (their triggers write
                        -- them), the logs of the exams' dates and of the
                        -- patients' blood groups, the exams' marks as the
                        -- transaction found them, the log of release
                        -- checks taken away, the serology
                        -- sign-off's marks of the transaction, what it says
                        -- changed, and its log of sign-offs undone (the
                        -- sign-off's triggers write them: a mark written by
                        -- hand would let a change ride along unsigned), the
                        -- desks' user itself, the mark that db/create
                        -- finished the database, and the counts and
                        -- registration numbers the triggers keep from the
                        -- rows the desks write.
                        OR (R.RDB$RELATION_NAME NOT IN ('ATUALIZACAO_BANCO', 'ATUALIZACAO_PARADA',
                                                        'ATUALIZACAO_VALOR_ALTERADO', 'CORTE_LIBERACAO_ALTERACAO',
                                                        'CORTE_LIBERACAO_INICIO', 'USUARIO_ESTACOES',
                                                        'SOROLOGIA_MARCA_TRANSACAO', 'SOROLOGIA_CONFERENCIA_DESFEITA',
                                                        'SOROLOGIA_CONFERENCIA_MOTIVO', 'EXAME_EXIGIDO_ALTERACAO',
                                                        'RECEPTOR_TIPO_ALTERACAO', 'EXAME_MARCA_TRANSACAO',
                                                        'BOLSA_CONFERENCIA_DESFEITA',
                                                        'ESTOQUE_BOLSA', 'ESTOQUE_CONTAGEM', 'ESTOQUE_CONTAGEM_MES',
                                                        'ESTOQUE_MUDANCA', 'ESTOQUE_EXAME_PENDENTE',
                                                        'CONSUMO_CONTAGEM', 'CONSUMO_MUDANCA', 'DOADOR_REGISTRO',
                                                        'CRIACAO_CONCLUIDA')
                            -- A donation's history is only ever added to:
                            -- no window changes or deletes one (a donation
                            -- deleted takes its own with it, by its key).
                            AND (D.DIREITO = 'I' OR R.RDB$RELATION_NAME <> 'HISTORICO_DOACAO')))))
        UNION ALL
        SELECT RDB$PROCEDURE_NAME, 5, 'X' FROM RDB$PROCEDURES
          WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL
            -- Only the triggers (and the routines they call) run these:
            -- they write the sign-off's marks, undo a sign-off and say
            -- why, and take a bag or a use from the counts.
            AND (:ROTINA = 1
                 OR RDB$PROCEDURE_NAME NOT IN ('SOROLOGIA_MARCA', 'SOROLOGIA_CONFERENCIA_DESFAZ',
                                               'SOROLOGIA_CONFERENCIA_MOTIVA', 'ESTOQUE_RETIRA', 'CONSUMO_SOMA'))
        UNION ALL
        SELECT RDB$FUNCTION_NAME, 15, 'X' FROM RDB$FUNCTIONS
          WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL AND RDB$MODULE_NAME IS NULL
        UNION ALL
        SELECT RDB$PACKAGE_NAME, 18, 'X' FROM RDB$PACKAGES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
        UNION ALL
        SELECT RDB$GENERATOR_NAME, 14, 'G' FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
        UNION ALL
        SELECT RDB$EXCEPTION_NAME, 7, 'G' FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
        INTO :NOME, :TIPO, :DIREITO DO
      SUSPEND;
  END
BEGIN
  SELECT TRIM(NOME) FROM USUARIO_ESTACOES WHERE CODIGO = 1 INTO :ANTES;
  USUARIO = UPPER(TRIM(COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'ZELBO_ESTACOES'), ANTES, 'ZELBO_ESTACAO')));
  SELECT TRIM(MON$OWNER) FROM MON$DATABASE INTO :DONO;
  -- The owner keeps what is his: the desks' user is never he.
  IF (USUARIO IN ('SYSDBA', DONO, 'PUBLIC')) THEN
    USUARIO = CAST('ZELBO_ESTACOES_NAO_PODE_SER_O_DONO' AS INTEGER);
  A = '"' || USUARIO || '"';
  IF (ANTES IS NOT NULL AND ANTES <> USUARIO AND ANTES NOT IN ('SYSDBA', DONO, 'PUBLIC')) THEN
    EXECUTE PROCEDURE TIRA(:ANTES);
  UPDATE OR INSERT INTO USUARIO_ESTACOES (CODIGO, NOME, DATA) VALUES (1, :USUARIO, CURRENT_TIMESTAMP) MATCHING (CODIGO);

  -- Each right missing is given; a right the user holds that is none of
  -- those (a column's, one it may grant, a role, ALTER or DROP of anything,
  -- one no longer the program's) takes all it holds away, and they are
  -- given again.
  DADOS = 0;
  CERTOS = 0;
  VEZES = 0;
  WHILE (DADOS >= 0) DO
  BEGIN
    FOR SELECT TRIM(Q.NOME), Q.TIPO, Q.DIREITO FROM DIREITOS(0) Q INTO :NOME, :TIPO, :DIREITO DO
    BEGIN
      IF (EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P WHERE P.RDB$RELATION_NAME = :NOME AND P.RDB$USER = :USUARIO
                  AND P.RDB$USER_TYPE = 8 AND P.RDB$OBJECT_TYPE = :TIPO AND P.RDB$PRIVILEGE = :DIREITO
                  AND P.RDB$FIELD_NAME IS NULL AND COALESCE(P.RDB$GRANT_OPTION, 0) = 0)) THEN
        CERTOS = CERTOS + 1;
      ELSE
      BEGIN
        EXECUTE STATEMENT 'GRANT ' || DECODE(DIREITO, 'S', 'SELECT', 'I', 'INSERT', 'U', 'UPDATE', 'D', 'DELETE',
                                             'X', 'EXECUTE', 'USAGE')
                          || DECODE(TIPO, 0, ' ON TABLE', 5, ' ON PROCEDURE', 15, ' ON FUNCTION', 18, ' ON PACKAGE',
                                    14, ' ON SEQUENCE', ' ON EXCEPTION')
                          || ' "' || NOME || '" TO USER ' || A;
        DADOS = DADOS + 1;
      END
    END
    VEZES = VEZES + 1;
    IF (VEZES = 2 OR (SELECT COUNT(*) FROM RDB$USER_PRIVILEGES P WHERE P.RDB$USER = :USUARIO
                      AND P.RDB$USER_TYPE = 8) = CERTOS + DADOS) THEN
      DADOS = -1;
    ELSE
    BEGIN
      EXECUTE PROCEDURE TIRA(:USUARIO);
      DADOS = 0;
      CERTOS = 0;
    END
  END

  -- Whatever is granted to everyone over the database's own objects is the
  -- desks' user's too: nothing is.
  FOR SELECT DISTINCT TRIM(P.RDB$RELATION_NAME), P.RDB$OBJECT_TYPE FROM RDB$USER_PRIVILEGES P
      WHERE P.RDB$USER = 'PUBLIC' AND P.RDB$OBJECT_TYPE IN (0, 5, 7, 14, 15, 18)
        AND ((P.RDB$OBJECT_TYPE = 0 AND EXISTS (SELECT 1 FROM RDB$RELATIONS R
                 WHERE R.RDB$RELATION_NAME = P.RDB$RELATION_NAME AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0))
          OR (P.RDB$OBJECT_TYPE = 5 AND EXISTS (SELECT 1 FROM RDB$PROCEDURES R
                 WHERE R.RDB$PROCEDURE_NAME = P.RDB$RELATION_NAME AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0))
          OR (P.RDB$OBJECT_TYPE = 15 AND EXISTS (SELECT 1 FROM RDB$FUNCTIONS R
                 WHERE R.RDB$FUNCTION_NAME = P.RDB$RELATION_NAME AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0))
          OR (P.RDB$OBJECT_TYPE = 14 AND EXISTS (SELECT 1 FROM RDB$GENERATORS R
                 WHERE R.RDB$GENERATOR_NAME = P.RDB$RELATION_NAME AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0))
          OR (P.RDB$OBJECT_TYPE = 7 AND EXISTS (SELECT 1 FROM RDB$EXCEPTIONS R
                 WHERE R.RDB$EXCEPTION_NAME = P.RDB$RELATION_NAME AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0))
          OR (P.RDB$OBJECT_TYPE = 18 AND EXISTS (SELECT 1 FROM RDB$PACKAGES R
                 WHERE R.RDB$PACKAGE_NAME = P.RDB$RELATION_NAME AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0)))
      INTO :NOME, :TIPO DO
    EXECUTE STATEMENT 'REVOKE ' || DECODE(TIPO, 0, 'ALL ON TABLE', 5, 'EXECUTE ON PROCEDURE', 15, 'EXECUTE ON FUNCTION',
                                          18, 'EXECUTE ON PACKAGE', 14, 'USAGE ON SEQUENCE', 'USAGE ON EXCEPTION')
                      || ' "' || NOME || '" FROM PUBLIC';

  -- What each trigger, procedure and function of the database's own names
  -- in its body (a check's or a key's system triggers need none).
  FOR SELECT DISTINCT TRIM(D.RDB$DEPENDENT_NAME), IIF(D.RDB$DEPENDENT_TYPE = 19, 18, D.RDB$DEPENDENT_TYPE),
             TRIM(Q.NOME), Q.TIPO, Q.DIREITO
      FROM DIREITOS(1) Q
      INNER JOIN RDB$DEPENDENCIES D ON D.RDB$DEPENDED_ON_NAME = Q.NOME
        AND Q.TIPO = DECODE(D.RDB$DEPENDED_ON_TYPE, 1, 0, 19, 18, D.RDB$DEPENDED_ON_TYPE)
      WHERE ((D.RDB$DEPENDENT_TYPE = 2 AND EXISTS (SELECT 1 FROM RDB$TRIGGERS T
                 WHERE T.RDB$TRIGGER_NAME = D.RDB$DEPENDENT_NAME AND COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0))
         OR (D.RDB$DEPENDENT_TYPE = 5 AND EXISTS (SELECT 1 FROM RDB$PROCEDURES P
                 WHERE P.RDB$PROCEDURE_NAME = D.RDB$DEPENDENT_NAME AND COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0
                   AND P.RDB$PACKAGE_NAME IS NULL))
         OR (D.RDB$DEPENDENT_TYPE = 15 AND EXISTS (SELECT 1 FROM RDB$FUNCTIONS F
                 WHERE F.RDB$FUNCTION_NAME = D.RDB$DEPENDENT_NAME AND COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0
                   AND F.RDB$PACKAGE_NAME IS NULL AND F.RDB$MODULE_NAME IS NULL))
         OR (D.RDB$DEPENDENT_TYPE IN (18, 19) AND EXISTS (SELECT 1 FROM RDB$PACKAGES K
                 WHERE K.RDB$PACKAGE_NAME = D.RDB$DEPENDENT_NAME AND COALESCE(K.RDB$SYSTEM_FLAG, 0) = 0)))
        AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P WHERE P.RDB$USER = D.RDB$DEPENDENT_NAME
                        AND P.RDB$USER_TYPE = IIF(D.RDB$DEPENDENT_TYPE = 19, 18, D.RDB$DEPENDENT_TYPE)
                        AND P.RDB$RELATION_NAME = Q.NOME
                        AND P.RDB$OBJECT_TYPE = Q.TIPO AND P.RDB$PRIVILEGE = Q.DIREITO AND P.RDB$FIELD_NAME IS NULL)
      INTO :OBJETO, :TIPO, :NOME, :DE, :DIREITO DO
    EXECUTE STATEMENT 'GRANT ' || DECODE(DIREITO, 'S', 'SELECT', 'I', 'INSERT', 'U', 'UPDATE', 'D', 'DELETE',
                                         'X', 'EXECUTE', 'USAGE')
                      || DECODE(DE, 0, ' ON TABLE', 5, ' ON PROCEDURE', 15, ' ON FUNCTION', 18, ' ON PACKAGE',
                                14, ' ON SEQUENCE', ' ON EXCEPTION')
                      || ' "' || NOME || '" TO '
                      || DECODE(TIPO, 2, 'TRIGGER', 5, 'PROCEDURE', 15, 'FUNCTION', 'PACKAGE')
                      || ' "' || OBJETO || '"';
END^

SET TERM ; ^
COMMIT;
