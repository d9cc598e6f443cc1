#pragma once

#include <QByteArray>

/** The isql script that takes from a main database the triggers and
 *  routines of the steps that bind a serology sign-off to what it signed
 *  and judge the exits and a result's characters (033 to 036, the exits'
 *  again in 055, and the later steps' triggers over them), which read the
 *  serology's and the cut-off's: a test that takes an earlier step back
 *  runs this first (their tables stay: the steps, run again, keep them). */
inline QByteArray semPassosDaAssinatura()
{
    // The later steps' triggers over what goes (the sign-off's record and
    // procedure, the cut-off's text) go first.
    return "DROP TRIGGER DOADOR_CONFERENCIA_DESFEITA;\nDROP TRIGGER BM_BE_EXCLUSAO;\nDROP TRIGGER BOLSA_ESTOQUE_ESTACOES;\n"
           "DROP TRIGGER DOACAO_ESTACOES;\nDROP TRIGGER SOROLOGIA_REAGENTE_DESFAZ;\n"
           "DROP TRIGGER COLETA_CONFERENCIA_DESFEITA;\nDROP FUNCTION REGISTRO_CITADO;\n"
           "DROP TRIGGER BM_BE_SAIDA;\nDROP TRIGGER BOLSA_MOVIMENTO_SAIDA;\nDROP TRIGGER BOLSA_RADIOLOGIA_SAIDA;\n"
           "DROP TRIGGER RADIOLOGIA_SAIDA;\nDROP TRIGGER RECEPTOR_RESERVAS;\nDROP TRIGGER BOLSA_EMPRESTIMO_RESERVAS;\n"
           "DROP TRIGGER COMPATIBILIDADE_CS_RESERVAS;\nDROP TRIGGER COMPONENTE_SANGUINEO_RESERVAS;\n"
           "DROP TRIGGER CONFIGURACAO_AGENCIA_FIXA;\n"
           "DROP PROCEDURE BOLSA_SAIDA_JULGA;\nDROP PROCEDURE BOLSA_RESERVA_JULGA;\n"
           "DROP PROCEDURE BOLSA_SAIDA_JULGA_LINHA;\nDROP PROCEDURE BOLSA_SAIDA_TRAVA;\n"
           "DROP FUNCTION BOLSA_SAIDA_LINHA_RECUSA;\nDROP FUNCTION BOLSA_SAIDA_LINHA;\n"
           "DROP FUNCTION BOLSA_COMPATIBILIDADE_RECUSA;\nDROP FUNCTION COMPATIBILIDADE_RECUSA;\n"
           "DROP FUNCTION BOLSA_SAIDA_TIPO;\nDROP FUNCTION BOLSA_SAIDA_RECUSA;\nDROP FUNCTION BOLSA_SAIDA_MOTIVO;\n"
           "DROP FUNCTION BOLSA_SAIDA_DIA;\nDROP EXCEPTION E_BOLSA_SAIDA;\nDROP TRIGGER SOROLOGIA_REAGENTE_LATIN1;\n"
           "DROP FUNCTION SOROLOGIA_COMO_GUARDADO;\nDROP FUNCTION SOROLOGIA_FORA_DO_LATIN1;\n"
           "DROP FUNCTION SOROLOGIA_LATIN1;\nDROP FUNCTION SOROLOGIA_U;\nDROP FUNCTION SOROLOGIA_CODIGO;\n"
           "DROP TRIGGER DOACAO_INSERIDA;\nDROP TRIGGER DOACAO_CONFERENCIA_DESFEITA;\n"
           "DROP TRIGGER DOACAO_CONFERENCIA_REGISTRADA;\nDROP TRIGGER CONFERENCIA_DESFEITA_FIXA;\n"
           "DROP PROCEDURE SOROLOGIA_CONFERENCIA_DESFAZ;\nDROP FUNCTION SOROLOGIA_CAMPOS_ALTERADOS;\n"
           "DROP TRIGGER SOROLOGIA_MARCA_TRANSACAO_FIXA;\nCOMMIT;\n";
}

/** The isql script that takes from a main database what the step of the
 *  site's release cut-off (027) made, with what the later steps that keep
 *  its bound's first date (041) and its record (047, which also dates the
 *  exams' moves with its texts) made over it, and their records: the
 *  database as a site had it before that step. Its functions read the serology's
 *  judgement, so a test that takes an earlier step back runs this first. */
inline QByteArray semPassoDaLiberacao()
{
    return semPassosDaAssinatura()
           + "DROP TRIGGER CORTE_INICIO_PELO_HISTORICO;\nDROP TRIGGER CORTE_LIBERACAO_INICIO_FIXO;\n"
           "DROP TRIGGER CORTE_LIBERACAO_PELO_HISTORICO;\nDROP TRIGGER CORTE_LIBERACAO_LIMITADA;\n"
           "DROP TRIGGER CORTE_LIBERACAO_MANTIDA;\nDROP TRIGGER EXAME_EXIGIDO_ANTES;\n"
           "DROP TRIGGER EXAME_EXIGIDO_REGISTRADO;\n"
           "DROP TRIGGER CORTE_LIBERACAO_ALTERACAO_FIXA;\n"
           "DROP PROCEDURE CORTE_LIBERACAO_POUPADOS;\nDROP FUNCTION CORTE_LIBERACAO_LIMITE;\n"
           "DROP FUNCTION CORTE_LIBERACAO_TEXTO;\nDROP FUNCTION SOROLOGIA_REAGENTES;\n"
           "DROP FUNCTION SOROLOGIA_PENDENTES;\nCOMMIT;\nDROP TABLE CORTE_LIBERACAO;\n"
           "DROP TABLE CORTE_LIBERACAO_ALTERACAO;\nDROP TABLE CORTE_LIBERACAO_INICIO;\n"
           "DROP EXCEPTION E_CORTE_LIBERACAO;\n"
           "DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '027';\nCOMMIT;\n";
}
