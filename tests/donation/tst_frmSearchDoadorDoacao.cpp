#include "donation/frmSearchDoadorDoacao.h"
#include "donation/frmDoacao.h"
#include "session/Conexao.h"
#include "platform/db/DbConnection.h"
#include "tests/donation/BaseDoacao.h"
#include "tests/support/LeiturasBanco.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>

namespace {

const QStringList fixture = {
    "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT) VALUES (3, 'CURITIBA', 16, 4106902)",
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CODIGO_NR, CODIGO_ANO) "
    "VALUES (1, 'JOSE DA SILVA', '1990-03-05', 'Masculino', 3, 123, 7)",
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CODIGO_NR, CODIGO_ANO) "
    "VALUES (2, 'JOSE D AVILA', '1985-01-01', 'Masculino', 3, 55, 7)",
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CODIGO_NR, CODIGO_ANO) "
    "VALUES (3, 'MARIA SILVA', '1970-12-31', 'Feminino', 3, 123, 8)",
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE) VALUES (4, 'ANA%PAULA', '1990-03-05', "
    "'Feminino', 3)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE) VALUES (10, 1, 202400010, '2024-02-01', "
    "'Aguardando Entrevista')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE) VALUES (11, 3, 202400011, '2024-02-02', 'Encerrada')",
};

const QString doadores = QStringLiteral(
    "SELECT DOADOR.CODIGO, DOADOR.NOME AS \"Nome do Doador\", DOADOR.NASCIMENTO AS \"Nascimento\", "
    "DOADOR.CODIGO_NR || '.' || DOADOR.CODIGO_ANO AS \"Registro\" FROM DOADOR INNER JOIN CIDADE ON "
    "CIDADE.CODIGO=DOADOR.NATURALIDADE ORDER BY DOADOR.NOME, DOADOR.NASCIMENTO, DOADOR.MAE ");
const QString extras = QStringLiteral(" DOADOR.MAE AS \"Nome da mãe\", DOADOR.PAI AS \"Nome do Pai\", "
                                      "CIDADE.NOME AS \"Naturalidade\", DOADOR.SEXO AS \"Sexo\" ");
const QString doacoes = QStringLiteral(
    "SELECT DOACAO.CODIGO, DOADOR.NOME AS \"Nome do Doador\", DOADOR.NASCIMENTO AS \"Nascimento\", "
    "DOACAO.NUMERO AS \"Nº da Triagem\", DOACAO.DATA AS \"Data Doação\" FROM DOACAO INNER JOIN CAUSA_REJEICAO ON "
    "CAUSA_REJEICAO.CODIGO=DOACAO.CAUSA_REJEICAO INNER JOIN DOADOR ON DOACAO.DOADOR=DOADOR.CODIGO ORDER BY "
    "DOADOR.NOME, DOACAO.DATA DESC");

QList<int> codigos(const frmSearchDoadorDoacao &dlg)
{
    QList<int> r;
    const RecordsetPtr rs = dlg.rsResultado();
    if (!rs)
        return r;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        r << rs->value(0).toInt();
    return r;
}

} // namespace

/** The donor and donation search on a fresh main database: keys, accents,
 *  patterns, hostile input, the remembered condition and the choice. */
class tst_frmSearchDoadorDoacao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(mBase.abre());
        QVERIFY(mBase.executa(fixture));
    }
    void cleanupTestCase() { mBase.fecha(); }
    void init() { mBase.captura(); }

    void setSQLPreparaBase()
    {
        frmSearchDoadorDoacao dlg;
        QVERIFY(dlg.setSQL(doadores, extras));
        QVERIFY(dlg.sqlBase().startsWith(QStringLiteral("SELECT FIRST 100 SKIP 0  DOADOR.CODIGO")));
        QVERIFY(dlg.sqlBase().contains(QStringLiteral("AS \"Registro\", DOADOR.MAE AS \"Nome da mãe\"")));
        QVERIFY(dlg.setSQL(QStringLiteral("SELECT FIRST 5 CODIGO FROM DOADOR"), QString()));
        QCOMPARE(dlg.sqlBase(), QStringLiteral("SELECT FIRST 5 CODIGO FROM DOADOR"));
        QVERIFY(!dlg.setSQL(QString(), QString()));
        QCOMPARE(mBase.textos(), QStringList{QStringLiteral("Não foi possível definir a pesquisa!")});
    }

    void chaves_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("nascimento");
        QTest::addColumn<QString>("registro");
        QTest::addColumn<QString>("triagem");
        QTest::addColumn<QList<int>>("achados");
        QTest::newRow("registration with year") << doadores << "" << "" << "123.07" << "" << QList<int>{1};
        QTest::newRow("registration with the year whole") << doadores << "" << "" << "123.2007" << ""
                                                          << QList<int>{1};
        QTest::newRow("registration any year") << doadores << "" << "" << "123" << "" << QList<int>{1, 3};
        QTest::newRow("registration wins over name") << doadores << "MARIA" << "" << "123.07" << "" << QList<int>{1};
        QTest::newRow("screening number") << doacoes << "" << "" << "" << "202400011" << QList<int>{11};
        QTest::newRow("name prefix with accent") << doadores << "josé" << "" << "" << "" << QList<int>{2, 1};
        QTest::newRow("apostrophe") << doadores << "jose d'avila" << "" << "" << "" << QList<int>{2};
        QTest::newRow("percent inside") << doadores << "%SILVA" << "" << "" << "" << QList<int>{1, 3};
        QTest::newRow("birth date") << doadores << "" << "05/03/1990" << "" << "" << QList<int>{4, 1};
        QTest::newRow("name and date") << doadores << "JO" << "05/03/1990" << "" << "" << QList<int>{1};
        QTest::newRow("quote injection") << doadores << "X' OR '1'='1" << "" << "" << "" << QList<int>{};
        QTest::newRow("donations by name") << doacoes << "maria" << "" << "" << "" << QList<int>{11};
    }
    void chaves()
    {
        QFETCH(QString, base);
        QFETCH(QString, nome);
        QFETCH(QString, nascimento);
        QFETCH(QString, registro);
        QFETCH(QString, triagem);
        QFETCH(QList<int>, achados);
        frmSearchDoadorDoacao dlg;
        QVERIFY(dlg.setSQL(base, base == doadores ? extras : QString()));
        dlg.txtNome->setText(nome.isEmpty() ? frmSearchDoadorDoacao::Placeholder : nome);
        dlg.mskDataNascimento->setText(nascimento);
        dlg.txtRegistro->setText(registro);
        dlg.txtTriagem->setText(triagem);
        QCOMPARE(dlg.Procurar(), !achados.isEmpty());
        QCOMPARE(codigos(dlg), achados);
        QVERIFY(!dlg.sqlWhere.isEmpty());
        QVERIFY2(!dlg.sqlUltimo().contains(QLatin1Char('\'')) || dlg.sqlUltimo().contains(QStringLiteral("'.'")),
                 qPrintable(dlg.sqlUltimo()));
        QCOMPARE(dlg.dgPesquisa->isEnabled(), !achados.isEmpty());
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));

        // A date, a registration, a screening number show whole: read in
        // part, each reads as another.
        static const QRegularExpression inteiro(QStringLiteral("^(\\d{2}/\\d{2}/\\d{4}|\\d+(\\.\\d+)?)$"));
        const QAbstractItemModel *m = dlg.dgPesquisa->model();
        const int margem = dlg.dgPesquisa->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, dlg.dgPesquisa) + 1;
        for (int c = 1; c < m->columnCount(); ++c)
            for (int r = 0; r < m->rowCount(); ++r) {
                const QString texto = m->index(r, c).data().toString();
                if (!inteiro.match(texto).hasMatch())
                    continue;
                const int largura = dlg.dgPesquisa->fontMetrics().horizontalAdvance(texto) + 2 * margem + 1;
                QVERIFY2(largura <= dlg.dgPesquisa->columnWidth(c),
                         qPrintable(QStringLiteral("%1: %2 px in %3").arg(texto).arg(largura).arg(dlg.dgPesquisa->columnWidth(c))));
            }
    }

    // A name pattern is looked for in every name: it is read on a connection
    // of the dialog's own, the main connection reading nothing, and finds
    // the rows the main connection finds itself (inside a transaction the
    // search reads there), in the same order.
    void padraoNumaConexaoPropria_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QList<int>>("achados");
        QTest::newRow("donors") << doadores << "%SILVA" << QList<int>{1, 3};
        QTest::newRow("donations") << doacoes << "%AR%" << QList<int>{11};
        QTest::newRow("nothing") << doadores << "%XYZW" << QList<int>{};
    }
    void padraoNumaConexaoPropria()
    {
        QFETCH(QString, base);
        QFETCH(QString, nome);
        QFETCH(QList<int>, achados);
        DbConnection &principal = *ConexaoPrincipal();
        QList<int> vistos[2];
        qint64 lidas[2] = {-1, -1};
        for (int aqui = 0; aqui < 2; ++aqui) {
            frmSearchDoadorDoacao dlg;
            QVERIFY(dlg.setSQL(base, base == doadores ? extras : QString()));
            dlg.txtNome->setText(nome);
            if (aqui)
                QVERIFY(principal.BeginTrans());
            LeiturasBanco leituras(principal);
            QCOMPARE(dlg.Procurar(), !achados.isEmpty());
            lidas[aqui] = leituras.lidas();
            if (aqui)
                QVERIFY(principal.RollbackTrans());
            vistos[aqui] = codigos(dlg);
            QVERIFY(dlg.sqlUltimo().contains(QLatin1String(" LIKE ?")));
        }
        QCOMPARE(vistos[0], achados);
        QCOMPARE(vistos[1], achados);
        QCOMPARE(lidas[0], 0);
        QVERIFY2(lidas[1] > 0, qPrintable(QString::number(lidas[1])));
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
    }

    // Non-numeric registration or screening numbers never reach the database.
    void numerosInvalidos_data()
    {
        QTest::addColumn<QString>("registro");
        QTest::addColumn<QString>("triagem");
        QTest::newRow("registration") << "1 OR 1=1" << "";
        QTest::newRow("registration year") << "1.7; DELETE FROM DOADOR" << "";
        QTest::newRow("screening") << "" << "1) OR (1=1";
    }
    void numerosInvalidos()
    {
        QFETCH(QString, registro);
        QFETCH(QString, triagem);
        frmSearchDoadorDoacao dlg;
        dlg.setWindowTitle(QStringLiteral("Pesquisa de Doador"));
        QVERIFY(dlg.setSQL(doacoes, QString()));
        dlg.txtRegistro->setText(registro);
        dlg.txtTriagem->setText(triagem);
        QVERIFY(!dlg.Procurar());
        QCOMPARE(mBase.textos(), QStringList{QStringLiteral("Valor de busca inválido!")});
        QCOMPARE(mBase.caixas.at(0).titulo, QStringLiteral("Pesquisa de Doador"));
        QVERIFY(!dlg.dgPesquisa->isEnabled());
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR")).toInt(), 4);
    }

    void semChave()
    {
        frmSearchDoadorDoacao dlg;
        dlg.setWindowTitle(QStringLiteral("Pesquisa"));
        QVERIFY(dlg.setSQL(doadores, extras));
        QCOMPARE(frmSearchDoadorDoacao::Placeholder, QStringLiteral("Clique aqui e digite o texto para pesquisa!"));
        dlg.txtNome->setText(frmSearchDoadorDoacao::Placeholder);
        QVERIFY(!dlg.Procurar());
        QVERIFY(dlg.sqlUltimo().isEmpty());
        dlg.botPesquisar->click();
        QCOMPARE(mBase.textos(),
                 QStringList{QStringLiteral("Não foi encontrada nenhuma informação para a chave selecionada!")});
    }

    // A caller that kept the condition finds the same rows again.
    void condicaoLembrada()
    {
        QString where;
        QVariantList params;
        {
            frmSearchDoadorDoacao dlg;
            QVERIFY(dlg.setSQL(doadores, extras));
            dlg.txtNome->setText(QStringLiteral("maria"));
            QVERIFY(dlg.Procurar());
            where = dlg.sqlWhere;
            params = dlg.sqlWhereParams();
        }
        frmSearchDoadorDoacao dlg;
        QVERIFY(dlg.setSQL(doadores, extras));
        dlg.setSqlWhere(where, params);
        QVERIFY(dlg.Procurar());
        QCOMPARE(codigos(dlg), QList<int>{3});
    }

    void escolha()
    {
        frmSearchDoadorDoacao dlg;
        QVERIFY(dlg.setSQL(doadores, extras));
        dlg.txtNome->setText(QStringLiteral("JOSE"));
        QVERIFY(dlg.Procurar());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QModelIndex linha = dlg.dgPesquisa->model()->index(1, 1);
        dlg.dgPesquisa->setCurrentIndex(linha);
        emit dlg.dgPesquisa->clicked(linha);
        QCOMPARE(dlg.xCodigo, 1);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.getColValue(7).toString(), QStringLiteral("Masculino"));
        QCOMPARE(dlg.getColValue(2).toDate(), QDate(1990, 3, 5));

        dlg.show();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(dlg.xCodigo, 0);
        QVERIFY(!dlg.isVisible());
    }

    void virgulaNoRegistro()
    {
        frmSearchDoadorDoacao dlg;
        QVERIFY(dlg.setSQL(doadores, extras));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.txtRegistro->setFocus();
        dlg.txtRegistro->setText(QStringLiteral("123,07"));
        QTest::keyClick(dlg.txtRegistro, Qt::Key_Return);
        QCOMPARE(dlg.txtRegistro->text(), QStringLiteral("123.07"));
        QVERIFY(dlg.Procurar());
        QCOMPARE(codigos(dlg), QList<int>{1});
        dlg.hide();
    }

    // A first name alone, or two letters, match many donors: the reception's
    // search reads the hundred it shows down its order, not every donor the
    // key matches to sort them, and shows the rows the plain join and sort
    // would (a donor without a birthplace left out as before).
    void muitosComONome_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::newRow("first name") << "MARCIA";
        QTest::newRow("two letters") << "MA";
    }
    void muitosComONome()
    {
        QFETCH(QString, nome);
        // Three birth dates per name, mothers out of step with them, and
        // a donor of no birthplace among the first names.
        QVERIFY(mBase.executa({QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1500) DO BEGIN "
            "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, MAE, SEXO, NATURALIDADE) VALUES (1000 + :I, "
            "'MARCIA ' || LPAD(MOD(:I, 500), 3, '0'), DATEADD(2 - :I / 500 DAY TO DATE '1980-01-01'), "
            "'MAE ' || MOD(:I, 7), 'Feminino', IIF(:I = 1001, NULL, 3)); I = I + 1; END END"),
                               QStringLiteral("EXECUTE BLOCK AS DECLARE N VARCHAR(63); BEGIN FOR SELECT RDB$INDEX_NAME "
                                              "FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'DOADOR' INTO :N DO "
                                              "EXECUTE STATEMENT 'SET STATISTICS INDEX ' || TRIM(:N); END")}));
        const auto limpa = qScopeGuard([this] { mBase.executa({QStringLiteral("DELETE FROM DOADOR WHERE CODIGO >= 1000")}); });
        QList<int> vistos[2];
        qint64 lidas = -1;
        for (int recepcao = 0; recepcao < 2; ++recepcao) {
            frmSearchDoadorDoacao dlg;
            QVERIFY(dlg.setSQL(recepcao ? frmDoacao::SqlDaPesquisaDoador() : doadores,
                               recepcao ? frmDoacao::ExtrasDaPesquisaDoador() : extras));
            dlg.txtNome->setText(nome);
            LeiturasBanco leituras(*ConexaoPrincipal());
            QVERIFY(dlg.Procurar());
            if (recepcao)
                lidas = leituras.lidas();
            vistos[recepcao] = codigos(dlg);
        }
        QCOMPARE(vistos[0].size(), 100);
        QCOMPARE(vistos[1], vistos[0]);
        QVERIFY(!vistos[1].contains(2001));
        // The hundred donors and their birthplaces, give or take.
        QVERIFY2(lidas >= 0 && lidas <= 250, qPrintable(QStringLiteral("%1 rows read").arg(lidas)));
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
    }

private:
    BaseDoacao mBase;
};

QTEST_MAIN(tst_frmSearchDoadorDoacao)
#include "tst_frmSearchDoadorDoacao.moc"
