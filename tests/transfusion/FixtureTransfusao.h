#pragma once

#include "tests/release/FixtureBolsas.h"

#include "platform/db/DbConnection.h"
#include "release/SituacaoBolsa.h"
#include "controls/axgrid.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTest>
#include <QWidget>

/** The stock of the component tests plus bags of their own for the
 *  transfusion tests, seeded into an open main database, judged on
 *  10/06/2024. Own bags: 2001 (label 20000000011, red cells, O+, 300 ml,
 *  expires 01/07/2024), 2101 (label 20000000022, plasma, A-, expires
 *  12/06/2024), 2201 (label 20000000033, fresh frozen plasma, AB+). Recipients 71 and 72
 *  of the component fixture, and 73 deceased. */
namespace FixtureTransfusao {

inline const char *const linhas[] = {
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, "
    "DIGITADOR, SOROLOGIA_CONFERENTE) VALUES (20, 1, 20, '2024-06-01', 'Encerrada', 'Voluntário', 0, 11, 5, 6)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, "
    "DIGITADOR, SOROLOGIA_CONFERENTE) VALUES (21, 1, 21, '2024-06-05', 'Encerrada', 'Voluntário', 0, 22, 5, 6)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, "
    "DIGITADOR, SOROLOGIA_CONFERENTE) VALUES (22, 1, 22, '2024-06-05', 'Encerrada', 'Voluntário', 0, 41, 5, 6)",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (20, '20000000011')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (21, '20000000022')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (22, '20000000033')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (2001, 20, 2, 300, '2024-07-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (2101, 21, 4, 50, '2024-06-12', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (2201, 22, 3, 200, '2025-06-01', 5, 6)",
    "INSERT INTO RECEPTOR (CODIGO, NOME, FALECIDO, TIPO_SANGUINEO) VALUES (73, 'RECEPTOR FALECIDO', -1, 11)",
    TestEnv::resultadosDigitados,
};

/** Seeds the component fixture and these rows on conexao. */
inline bool semeia(DbConnection &conexao)
{
    if (!TestEnv::comoDono(conexao,
                           QStringLiteral("ALTER TABLE BOLSA_ESTOQUE DROP CONSTRAINT CK_BOLSA_ESTOQUE_CONFERENCIAS")))
        return false;
    QList<const char *> todas(std::begin(FixtureBolsas::linhas), std::end(FixtureBolsas::linhas));
    todas.append(QList<const char *>(std::begin(linhas), std::end(linhas)));
    // One transaction of the owner, as a site's import: a signed donation
    // is recorded whole with its results (any later change of them would
    // take its sign-off away), and what the desks may not record is the
    // site's past.
    QStringList sqls;
    for (const char *sql : todas)
        sqls << QString::fromUtf8(sql);
    QString erro;
    if (!TestEnv::importa(conexao, sqls, &erro)) {
        qWarning() << erro;
        return false;
    }
    RegraBolsa::setHoje(FixtureBolsas::hoje);
    return true;
}

/** Records reaction 1 on bag row linha of documento as the reaction window
 *  does: the reaction's record and its link to the row and, with naLinha,
 *  the row's own reaction too. */
inline bool registraReacao(DbConnection &conexao, int documento, int linha, bool naLinha)
{
    return conexao.Execute(QStringLiteral("INSERT INTO BOLSA_MOV_REACAO_TRA (CODIGO, BOLSA_MOVIMENTO, "
                                          "REACAO_TRANSFUSIONAL) VALUES (900, ?, 1)"),
                           {documento})
           && conexao.Execute(QStringLiteral("INSERT INTO B_MOV_R_TRA_B_MOV_B_EST (BOLSA_MOV_REACAO_TRA, "
                                             "BOLSA_MOVIMENTO_BOLSA_ESTOQUE) VALUES (900, ?)"),
                              {linha})
           && (!naLinha
               || conexao.Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET REACAO_TRANSFUSIONAL=1, "
                                                 "FUNCIONARIO_REACAO=5 WHERE CODIGO=?"),
                                  {linha}));
}

/** The user goes into the bag grid's entry cell of linha and leaves it for
 *  the box outra, twice. */
inline void focoVaiEVolta(axgrid *grade, QWidget *outra, int linha)
{
    for (int vez = 0; vez < 2; ++vez) {
        grade->EditCell(linha, 1);
        QCoreApplication::processEvents();
        outra->setFocus(Qt::MouseFocusReason);
        QVERIFY(TestEnv::ate([&] { return outra->hasFocus(); }));
        QCoreApplication::processEvents();
    }
}

} // namespace FixtureTransfusao
