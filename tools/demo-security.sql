-- The demo's administrator in the security database (Kq.fdb) made with the
-- demo blood bank: employee 1 of the demo, so that the serology conference
-- and the release checks can be tried, and one who may be named responsible
-- for a transfusion (an employee with the right to add them).
UPDATE USUARIO SET FUNCIONARIO = 1 WHERE CODIGO = 1;
INSERT INTO PERMISSAO (MODULO, USUARIO, CONSULTAR, ALTERAR, INCLUIR, EXCLUIR, IMPRIMIR)
    SELECT M.CODIGO, 1, 1, 1, 1, 1, 1 FROM MODULO M WHERE M.NOME = 'mnuDadLibTraBolsa'
        AND NOT EXISTS (SELECT 1 FROM PERMISSAO P WHERE P.USUARIO = 1 AND P.MODULO = M.CODIGO);
COMMIT;
