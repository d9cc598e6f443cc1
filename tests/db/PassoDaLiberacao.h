#pragma once

#include <QByteArray>

/** The isql script that takes from a main database what the step of the
 *  site's release cut-off (027) made, with what the later step that keeps
 *  its bound's first date (041) made over it, and their records: the
 *  database as a site had it before that step. Its functions read the serology's
 *  judgement, so a test that takes an earlier step back runs this first. */
inline QByteArray semPassoDaLiberacao()
{
    return "DROP TRIGGER CORTE_INICIO_PELO_HISTORICO;\nDROP TRIGGER CORTE_LIBERACAO_INICIO_FIXO;\n"
           "DROP TRIGGER CORTE_LIBERACAO_PELO_HISTORICO;\nDROP TRIGGER CORTE_LIBERACAO_LIMITADA;\n"
           "DROP TRIGGER CORTE_LIBERACAO_REGISTRADA;\nDROP TRIGGER CORTE_LIBERACAO_MANTIDA;\n"
           "DROP TRIGGER CORTE_LIBERACAO_ALTERACAO_FIXA;\n"
           "DROP PROCEDURE CORTE_LIBERACAO_POUPADOS;\nDROP FUNCTION CORTE_LIBERACAO_LIMITE;\n"
           "DROP FUNCTION CORTE_LIBERACAO_TEXTO;\nDROP FUNCTION SOROLOGIA_REAGENTES;\n"
           "DROP FUNCTION SOROLOGIA_PENDENTES;\nCOMMIT;\nDROP TABLE CORTE_LIBERACAO;\n"
           "DROP TABLE CORTE_LIBERACAO_ALTERACAO;\nDROP TABLE CORTE_LIBERACAO_INICIO;\n"
           "DROP EXCEPTION E_CORTE_LIBERACAO;\n"
           "DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '027';\nCOMMIT;\n";
}
