/*
 * Seeds a test database with donations and their components in known states, so that what is
 * decided about a component can be checked against a fixed day. The rows hang together by code: a
 * component names its donation, and the donation's collection, processing and serology rows name
 * it in turn. The function abre sets the unit and the day, copies and opens the database, then
 * hands the rows over as one list. It leaves the connection open and the two global settings in
 * place for the test that follows.
 */
#pragma once

#include "tests/support/TestEnv.h"

#include "release/SituacaoBolsa.h"

#include "platform/db/DbConnection.h"
#include "session/RunState.h"

#include <QDate>
#include <QTest>

/** Own bags with their collection, bag register, processing and donor rows
 *  (the processing and serology windows come later), judged on 10/06/2024.
 *  Components: 42 released; 43 unchecked; 44 first check by 5; 45 released
 *  but expired; 46 autologous released; 47 autologous stem cell released
 *  (three aliquots); 48 stem cell, not autologous, released; 49 unchecked of
 *  a donation whose serology is not signed off. */
namespace FixtureEtiqueta {

// Fixed, so that expiry doesn't depend on the clock. Component 45 ends on 2024-06-05, five days
// before, and 48 on 2024-06-12, two days after: a day moved to 13 June would leave 48 expired as
// well.
inline const QDate hoje(2024, 6, 10);

// Rows stand after those they name: staff, donor and bag first, then donations, then collections,
// processing and components. Component 47 shows the chain: donation 3 makes it autologous by its
// category, its collection carries CD34_PRE 4.5, and SANGUE_TOTAL_UDS 3 in its processing row
// gives the three aliquots. Neighbouring literals join into one statement, so a comma dropped
// between two entries would merge them. The exams are cleared before codes 1 to 3 go in, the
// doubled quote in c'' stores a single one, and ' POS ' keeps its blanks.
inline const char *const linhas[] = {
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'ANA PRIMEIRA')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'BIA SEGUNDA')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (7, 'CAIO TERCEIRO')",
    "UPDATE CONFIGURACAO SET NOME_FANTASIA='Hemocentro Zelbo', RAZAO_SOCIAL='Fundação Zelbo', "
    "INSTRUCAO_BOLSA='Transfundir com equipo. ', SOROLOGIA_BOLSA='Sorologia não reagente. ' WHERE SISTEMA=1",
    "INSERT INTO DOADOR (CODIGO, NOME, INICIAIS, NASCIMENTO, CODIGO_NR, CODIGO_ANO) "
    "VALUES (1, 'MARIA DA SILVA', 'MDS', '1980-05-04', 1234, 24)",
    "INSERT INTO BOLSA (CODIGO, TIPO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, FABRICANTE_DATA, "
    "VENCIMENTO, ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (1, 'Tripla', 'xyZ12345', 'FABRICANTE X', 'l77', "
    "'2024-01-01', '2026-01-01', 'CPDA-1', 63)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE, TIPO_BOLSA) VALUES (1, 1, 1, '2024-06-01', 'Encerrada', 'Voluntário', 11, 5, 6, 'Tripla')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE, TIPO_BOLSA) VALUES (2, 1, 2, '2024-06-02', 'Encerrada', 'AU - Autóloga', 22, 5, 6, 'Simples')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE, TIPO_BOLSA) VALUES (3, 1, 3, '2024-06-03', 'Encerrada', 'AU - Autóloga CPH', 22, 5, 6, "
    "'Stem Cell')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE, TIPO_BOLSA) VALUES (4, 1, 4, '2024-06-03', 'Encerrada', 'CPH', 11, 5, 6, 'Plaquetaferese')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE, TIPO_BOLSA) VALUES (5, 1, 5, '2024-06-03', 'Aguardando conferência', 'Voluntário', 11, 5, "
    "NULL, 'Tripla')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, SEGMENTO_BOLSA, HORA_INICIO, CD34_PRE) "
    "VALUES (1, '10000000011', 1, 'seg1', '08:15', NULL)",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, SEGMENTO_BOLSA, HORA_INICIO) VALUES (2, '10000000022', 1, 'S2', '09:00')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, SEGMENTO_BOLSA, HORA_INICIO, CD34_PRE) "
    "VALUES (3, '10000000033', 1, 'S3', '09:00', 4.5)",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, SEGMENTO_BOLSA, HORA_INICIO) VALUES (4, '10000000044', 1, 'S4', '09:00')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, SEGMENTO_BOLSA, HORA_INICIO) VALUES (5, '10000000055', 1, 'S5', '09:00')",
    "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA_FINAL, SANGUE_TOTAL_PESO, SANGUE_TOTAL_UDS) VALUES (1, '2024-06-01', '11:00', 500, 1)",
    "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA_FINAL, SANGUE_TOTAL_PESO, SANGUE_TOTAL_UDS) VALUES (2, '2024-06-02', '11:00', 500, 1)",
    "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA_FINAL, SANGUE_TOTAL_PESO, SANGUE_TOTAL_UDS) VALUES (3, '2024-06-04', '13:45', 100, 3)",
    "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA_FINAL, SANGUE_TOTAL_PESO, SANGUE_TOTAL_UDS) VALUES (4, '2024-06-03', '11:00', 300, 1)",
    "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA_FINAL, SANGUE_TOTAL_PESO, SANGUE_TOTAL_UDS) VALUES (5, '2024-06-03', '11:00', 500, 1)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (42, 1, 2, 280, '2024-07-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (43, 1, 3, 200, '2025-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, DATA_CONFERENCIA1) "
    "VALUES (44, 1, 4, 200, '2025-01-01', 5, '2024-06-09')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (45, 1, 6, 50, '2024-06-05', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (46, 2, 2, 290, '2024-07-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (47, 3, 7, 100, '2026-07-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (48, 4, 7, 250, '2024-06-12', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (49, 5, 2, 280, '2024-07-01')",
    // The fixture's own exams in place of the panel a site starts with.
    "DELETE FROM EXAME WHERE CODIGO <> 13",
    "INSERT INTO EXAME (CODIGO, LEGENDA_LAUDO, LEGENDA_CARTEIRA) VALUES (1, 'PAI', 'PAI')",
    "INSERT INTO EXAME (CODIGO, LEGENDA_LAUDO, LEGENDA_CARTEIRA) VALUES (2, 'Fenotipagem', 'FENOTIPAGEM')",
    "INSERT INTO EXAME (CODIGO, LEGENDA_LAUDO, LEGENDA_CARTEIRA) VALUES (3, 'Hemolisinas', 'HEMOL')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (1, 1, 1, 'NEGATIVO')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, OUTROS) VALUES (2, 1, 2, 'C+ E- c'' K-')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (3, 1, 3, ' POS ')",
};

/** Copies the template main database into dir and seeds it; answers it open. */
inline bool abre(DbConnection &conexao, const QString &dir, QString *caminho = nullptr)
{
    // Global, like the day set next: both are set before the database opens and stay set after the
    // return, also when it is false.
    gUnidade = 1;
    // Overwrites whatever day was set before, so a test that needs another day sets it after this
    // call.
    RegraBolsa::setHoje(hoje);
    // The rows go into a copy, which leaves the template unchanged for other tests.
    const QString path = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir);
    // Filled before the open, so the caller has the path even if a later step fails; null means it
    // isn't wanted.
    if (caminho)
        *caminho = path;
    // A failed open returns with no warning from here, unlike a failed seeding below.
    if (!conexao.open(TestEnv::embedded(path)))
        return false;
    // One transaction of the owner, as a site's import: a signed donation
    // is recorded whole with its results (any later change of them would
    // take its sign-off away), as the desks may not record it.
    QStringList sqls;
    // The literals carry accents, as in 'AU - Autóloga', and are read as UTF-8; read as Latin-1
    // they would store other text, and a comparison with the category would miss.
    for (const char *sql : linhas)
        sqls << QString::fromUtf8(sql);
    QString erro;
    // The list goes over whole and in its written order; on failure erro is what tells why.
    if (!TestEnv::importa(conexao, sqls, &erro)) {
        qWarning() << erro;
        // The connection isn't closed here, so false doesn't mean that it is shut: the caller
        // still closes it.
        return false;
    }
    return true;
}

} // namespace FixtureEtiqueta
