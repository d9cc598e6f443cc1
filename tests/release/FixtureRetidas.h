#pragma once

#include "platform/db/DbConnection.h"
#include "tests/support/TestEnv.h"

#include <QString>

/** Beside FixtureBolsas: donations held or rejected by their serology, each
 *  closed, signed off and checked but for what holds it. 12: anti-HCV not
 *  done (1201, and 1202 on reservation document 6); 13: HBsAg reactive and
 *  anti-HCV inconclusive (1301); 14: typed and not conferred, HBsAg and
 *  anti-HCV not done (1401). */
namespace FixtureRetidas {

inline const char *const linhas[] = {
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, RECEPTOR, TIPO_SANGUINEO, "
    "DIGITADOR, SOROLOGIA_CONFERENTE) VALUES (12, 1, 12, '2024-06-05', 'Encerrada', 'Voluntário', 0, NULL, 11, 5, 6)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, RECEPTOR, TIPO_SANGUINEO, "
    "DIGITADOR, SOROLOGIA_CONFERENTE) VALUES (13, 1, 13, '2024-06-05', 'Encerrada', 'Voluntário', 0, NULL, 11, 5, 6)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, RECEPTOR, TIPO_SANGUINEO, "
    "DIGITADOR, SOROLOGIA_CONFERENTE) VALUES (14, 1, 14, '2024-06-05', 'Aguardando conferência', 'Voluntário', 0, "
    "NULL, 11, 5, NULL)",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (12, '10000000121')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (13, '10000000131')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (14, '10000000141')",
    // the exams that reject, "NEG" as the save stores them, until the
    // reservation below; then what holds each donation
    TestEnv::resultadosDigitados,
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (1201, 12, 2, '2024-07-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (1202, 12, 3, '2024-07-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (1301, 13, 2, '2024-07-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO) VALUES (1401, 14, 2, '2024-07-01')",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) VALUES (6, 1, 1, -1, '2024-06-09')",
    "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (10, 6, 1202)",
    "UPDATE SOROLOGIA_REAGENTE SET RESULTADO='NR.' WHERE DOACAO=12 AND EXAME=4",
    "UPDATE SOROLOGIA_REAGENTE SET RESULTADO='POS' WHERE DOACAO=13 AND EXAME=2",
    "UPDATE SOROLOGIA_REAGENTE SET RESULTADO='INC' WHERE DOACAO=13 AND EXAME=4",
    "UPDATE SOROLOGIA_REAGENTE SET RESULTADO='NR.' WHERE DOACAO=14 AND EXAME IN (2, 4)",
};

/** Seeds the rows into a database FixtureBolsas::abre opened, in one
 *  transaction (the signed donations recorded whole, as an earlier version
 *  may have left them: a later change of their results would take their
 *  sign-off away); empty, or the statement that failed and why. */
inline QString semeia(DbConnection &conexao)
{
    // As a site's import records them: the desks record no donation
    // already signed.
    QStringList sqls;
    for (const char *sql : linhas)
        sqls << QString::fromUtf8(sql);
    QString erro;
    return TestEnv::importa(conexao, sqls, &erro) ? QString() : erro;
}

} // namespace FixtureRetidas
