#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "session/Conexao.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "sht/frmArqBDDS.h"
#include "sht/frmArqBMTSInutilizado.h"
#include "sht/frmArqBMTSTransfundido.h"
#include "tests/support/LeiturasBanco.h"
#include "tests/support/MessageLog.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include "platform/db/DbConnection.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TestEnv::ShtAmbiente;

namespace {

enum Lista { Doacoes, Inutilizacoes, Transfusoes };

const char *const kSementes[] = {
    "INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'VENCIDA', '07')",
    "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR')",
    // Released: typed by 5, signed off by 6 and checked by both, the results
    // recorded with the donation (TestEnv::semeia), the bag in date.
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'DIGITA')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'CONFERE')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, DIGITADOR, SOROLOGIA_CONFERENTE) "
    "VALUES (1, 1, 1, '2024-01-02', 'Encerrada', 5, 6)",
    TestEnv::resultadosDigitados,
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (1, 1, 2, '2030-01-01', 5, 6)",
    // Movement 1: a discard with a reason; 2: a discard without one; 3: a
    // transfusion; 4: a transfusion given a discard reason.
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, DESTINO, MOTIVO_INUTILIZACAO, SISTEMA) VALUES (1, '2024-01-05', 3, 1, 1)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, DESTINO, SISTEMA) VALUES (2, '2024-01-05', 3, 1)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, DESTINO, SISTEMA) VALUES (3, '2024-01-05', 1, 1)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, DESTINO, MOTIVO_INUTILIZACAO, SISTEMA) VALUES (4, '2024-01-05', 1, 1, 1)",
};

// The statements the pickers were read with before they walked the dates:
// a sort of every row. They stay here as the reference of what is listed.
const char *const kComoAntes[] = {
    "SELECT DISTINCT CASE WHEN DATA_BDDS IS NULL THEN '' ELSE EXTRACT(DAY FROM DATA_BDDS) || '/' || "
    "EXTRACT(MONTH FROM DATA_BDDS) || '/' || EXTRACT(YEAR FROM DATA_BDDS)  END AS DATA_BDDS  FROM DOACAO "
    "ORDER BY DOACAO.DATA_BDDS DESC",
    "SELECT DISTINCT CASE WHEN DATA_BMTS IS NULL THEN '' ELSE EXTRACT(DAY FROM DATA_BMTS) || '/' || "
    "EXTRACT(MONTH FROM DATA_BMTS) || '/' || EXTRACT(YEAR FROM DATA_BMTS)  END AS DATA_BMTS  "
    "FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE INNER JOIN BOLSA_MOVIMENTO ON "
    "BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO INNER JOIN DESTINO ON "
    "DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO AND CAST( DESTINO.CODIGO_SHT AS INTEGER)=3 "
    "WHERE NOT BOLSA_MOVIMENTO.MOTIVO_INUTILIZACAO IS NULL ORDER BY BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_BMTS DESC",
    "SELECT DISTINCT CASE WHEN DATA_BMTS IS NULL THEN '' ELSE EXTRACT(DAY FROM DATA_BMTS) || '/' || "
    "EXTRACT(MONTH FROM DATA_BMTS) || '/' || EXTRACT(YEAR FROM DATA_BMTS)  END AS DATA  "
    "FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE INNER JOIN BOLSA_MOVIMENTO ON "
    "BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO ORDER BY DATA_BMTS DESC",
};

std::unique_ptr<frmArqLote> janela(Lista lista)
{
    switch (lista) {
    case Doacoes:
        return std::make_unique<frmArqBDDS>();
    case Inutilizacoes:
        return std::make_unique<frmArqBMTSInutilizado>();
    case Transfusoes:
        break;
    }
    return std::make_unique<frmArqBMTSTransfundido>();
}

QStringList listadas(const DataList *lista)
{
    QStringList d;
    for (int i = 0; i < lista->model()->rowCount(); ++i)
        d.append(lista->model()->index(i, 0).data().toString());
    return d;
}

} // namespace

/** What the batch windows share: the picker of earlier send dates, newest
 *  first with an empty entry for what was never sent, read date by date and
 *  in parts, so that opening a window costs the dates it shows, not the
 *  donations or bag movements behind them. */
class tst_frmArqLote : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString erro;
        QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
        QVERIFY2(mAmb.semeia(kSementes, &erro), qPrintable(erro));
        gModo = QStringLiteral("Prod");
        gUnidade = 1;
        gPermissao = std::make_unique<Permissao>();
        for (const char *chave : {"mnuFerArqBDDS", "mnuFerBMTSInutilizado", "mnuFerBMTSTransfundidos"})
            gPermissao->Add(QStringLiteral("Envio"), true, true, true, true, true, QLatin1String(chave));
    }

    void init()
    {
        QVERIFY(mAmb.exec(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE")));
        QVERIFY(mAmb.exec(QStringLiteral("DELETE FROM BOLSA_ESTOQUE WHERE CODIGO > 1")));
        QVERIFY(mAmb.exec(QStringLiteral("ALTER SEQUENCE BOLSA_ESTOQUE_GEN RESTART WITH 1")));
        QVERIFY(mAmb.exec(QStringLiteral("DELETE FROM DOACAO WHERE CODIGO > 1")));
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET DATA_BDDS = NULL WHERE CODIGO = 1")));
        mMsgs.capture();
    }
    void cleanup() { mMsgs.release(); }

    void datesAsTheyWereListed_data()
    {
        QTest::addColumn<int>("lista");
        QTest::addColumn<bool>("pendentes");
        QTest::addColumn<QStringList>("esperadas");
        const QStringList comuns{"01/02/2024", "10/01/2024", "09/01/2024", "31/12/2023"};
        QTest::newRow("donations") << int(Doacoes) << true << comuns + QStringList{""};
        QTest::newRow("donations, all sent") << int(Doacoes) << false << comuns;
        QTest::newRow("discards") << int(Inutilizacoes) << true << comuns + QStringList{""};
        // What else was never sent is no discard with a reason.
        QTest::newRow("discards, all sent") << int(Inutilizacoes) << false << comuns;
        QTest::newRow("transfusions") << int(Transfusoes) << true
                                      << QStringList{"04/03/2024", "03/03/2024"} + comuns + QStringList{""};
        QTest::newRow("transfusions, all sent") << int(Transfusoes) << false
                                                << QStringList{"04/03/2024", "03/03/2024"} + comuns;
    }
    // Several rows a date, dates out of order, rows never sent: the same
    // entries in the same order as the sort of every row gave.
    void datesAsTheyWereListed()
    {
        QFETCH(int, lista);
        QFETCH(bool, pendentes);
        QFETCH(QStringList, esperadas);
        const char *const datas[] = {"2024-01-10", "2023-12-31", nullptr, "2024-01-10", "2024-02-01",
                                     "2024-01-09", nullptr,      "2024-01-10", "2024-02-01", "2024-01-09"};
        int codigo = 100;
        for (const char *data : datas) {
            const QVariant dia = data ? QVariant(QDate::fromString(QLatin1String(data), Qt::ISODate)) : QVariant();
            doacoes(codigo++, 1, dia);
            bolsas(1, 1, dia);
        }
        // Bag rows counted as transfusions only.
        for (const auto &[movimento, data] : {std::pair{2, "2024-03-03"}, {2, "2024-03-03"}, {2, nullptr},
                                             {3, "2024-03-04"}, {3, nullptr}, {4, "2024-03-04"}, {4, nullptr}})
            bolsas(movimento, 1, data ? QVariant(QDate::fromString(QLatin1String(data), Qt::ISODate)) : QVariant());
        if (!pendentes) {
            QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET DATA_BDDS = '2023-12-31' WHERE DATA_BDDS IS NULL")));
            const QString movimentos = lista == Inutilizacoes ? QStringLiteral("1") : QStringLiteral("1, 2, 3, 4");
            QVERIFY(mAmb.exec(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_BMTS = '2023-12-31' "
                                             "WHERE DATA_BMTS IS NULL AND BOLSA_MOVIMENTO IN (")
                              + movimentos + QLatin1Char(')')));
        }

        const auto w = janela(Lista(lista));
        QCOMPARE(listadas(w->listaDatas()), esperadas);
        QCOMPARE(listadas(w->listaDatas()), comoAntes(Lista(lista)));
        QVERIFY2(mMsgs.isEmpty(), qPrintable(mMsgs.value(0).text));
    }

    void openingCostFollowsTheDates_data()
    {
        QTest::addColumn<int>("lista");
        QTest::newRow("donations") << int(Doacoes);
        QTest::newRow("discards") << int(Inutilizacoes);
        QTest::newRow("transfusions") << int(Transfusoes);
    }
    // A thousand rows on each of three dates: opening the window reads a few
    // rows a date, not the rows.
    void openingCostFollowsTheDates()
    {
        QFETCH(int, lista);
        for (const char *data : {"2024-05-02", "2024-05-01", "2024-05-03"}) {
            const QDate dia = QDate::fromString(QLatin1String(data), Qt::ISODate);
            if (lista == Doacoes)
                doacoes(100 + dia.day() * 1000, 1000, dia);
            else
                bolsas(lista == Inutilizacoes ? 1 : 3, 1000, dia);
        }
        doacoes(10000, 1, {});
        bolsas(1, 1, {});

        LeiturasBanco leituras(*ConexaoPrincipal());
        const auto w = janela(Lista(lista));
        const qint64 lidas = leituras.lidas();
        QCOMPARE(listadas(w->listaDatas()), (QStringList{"03/05/2024", "02/05/2024", "01/05/2024", ""}));
        QVERIFY(lidas >= 0);
        QVERIFY2(lidas < 40, qPrintable(QString::number(lidas)));
    }

    // Years of daily sends: the window opens with the newest dates; the
    // user's reaching the end of the list brings the rest after them, in
    // order, and what was chosen stays chosen.
    void longListComesInParts()
    {
        QStringList todas;
        for (int i = 0; i < 130; ++i) {
            // Written out of order, a few rows a date.
            const QDate dia = QDate(2024, 1, 1).addDays((i * 37) % 130);
            doacoes(100 + i * 3, 3, dia);
        }
        for (int i = 129; i >= 0; --i) {
            const QDate dia = QDate(2024, 1, 1).addDays(i);
            todas << dia.toString(QStringLiteral("dd/MM/yyyy"));
        }
        todas << QString();
        QCOMPARE(comoAntes(Doacoes), todas);

        LeiturasBanco leituras(*ConexaoPrincipal());
        frmArqBDDS w;
        w.resize(640, 480);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        const qint64 lidas = leituras.lidas();
        const QStringList primeiras = listadas(w.dlsBDDS);
        QVERIFY2(primeiras.size() < todas.size() / 2, qPrintable(QString::number(primeiras.size())));
        QCOMPARE(primeiras, todas.mid(0, primeiras.size()));
        QVERIFY2(lidas >= 0 && lidas < 100, qPrintable(QString::number(lidas)));

        const QModelIndex escolhida = w.dlsBDDS->model()->index(2, 0);
        w.dlsBDDS->setCurrentIndex(escolhida);
        QCOMPARE(w.dlsBDDS->BoundText().toString(), todas[2]);
        QScrollBar *barra = w.dlsBDDS->verticalScrollBar();
        barra->setValue(barra->maximum());
        QTRY_COMPARE(listadas(w.dlsBDDS), todas);
        QCOMPARE(w.dlsBDDS->BoundText().toString(), todas[2]);
        QCOMPARE(w.dlsBDDS->currentIndex().row(), 2);
        // A date chosen from the rest lists what was sent that day.
        w.dlsBDDS->setCurrentIndex(w.dlsBDDS->model()->index(todas.size() - 2, 0));
        QCOMPARE(w.dlsBDDS->BoundText().toString(), QStringLiteral("01/01/2024"));
        w.cmdBDDS->click();
        QCOMPARE(w.lblNrRegistros->text(), QStringLiteral("3"));
        QVERIFY2(mMsgs.isEmpty(), qPrintable(mMsgs.value(0).text));
    }

    // A database made before the walk gets it, with its indexes, when
    // db/upgrade brings it up to date.
    void upgradeGivesOlderDatabasesTheWalk()
    {
        QTemporaryDir dir;
        QString script = TestEnv::mainSchema() + QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR');\n");
        int codigo = 1;
        for (const char *dia : {"'2024-01-09'", "NULL", "'2024-01-10'", "'2024-01-09'"})
            script += QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, DATA_BDDS) "
                                     "VALUES (%1, 1, %1, '2024-01-02', 'Encerrada', %2);\n")
                          .arg(codigo++)
                          .arg(QLatin1String(dia));
        const QString path = dir.path() + QStringLiteral("/Zelbo.fdb");
        TestEnv::createDatabase(path, script + QStringLiteral("COMMIT;\n"));
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        DbConnection con;
        QVERIFY(con.open(TestEnv::embedded(path)));
        QCOMPARE(con.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S "
                                           "ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$INDEX_TYPE = 1 AND "
                                           "((I.RDB$RELATION_NAME = 'DOACAO' AND S.RDB$FIELD_NAME = 'DATA_BDDS') OR "
                                           "(I.RDB$RELATION_NAME = 'BOLSA_MOVIMENTO_BOLSA_ESTOQUE' "
                                           "AND S.RDB$FIELD_NAME = 'DATA_BMTS'))"))
                     .toInt(),
                 2);
        const RecordsetPtr rs = con.openRecordset(QStringLiteral("SELECT DATA_ENVIO FROM ENVIO_SHT_DATAS('DOACAO')"));
        QVERIFY2(rs, qPrintable(con.lastError()));
        QStringList datas;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            datas << rs->value(0).toString();
        QCOMPARE(datas, (QStringList{"10/1/2024", "9/1/2024", ""}));
    }

private:
    // n donations from codigo on, sent on dia (never when null).
    void doacoes(int codigo, int n, const QVariant &dia)
    {
        repete(n, QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, DATA_BDDS) "
                                 "VALUES (:K + :I, 1, :K + :I, '2024-01-02', 'Encerrada', :DIA)"),
               codigo, dia);
    }

    // n bag rows of a movement, sent on dia (never when null), each of a bag
    // of its own: a bag leaves the stock once.
    void bolsas(int movimento, int n, const QVariant &dia)
    {
        repete(n, QStringLiteral("INSERT INTO BOLSA_ESTOQUE (DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, "
                                 "CONFERENCIA2) VALUES (1, 2, '2030-01-01', 5, 6) RETURNING CODIGO INTO :B; "
                                 "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, DATA_BMTS) "
                                 "VALUES (:K, :B, :DIA)"),
               movimento, dia);
    }

    // Runs insercao n times in one statement, with K, DIA and the turn I.
    void repete(int n, const QString &insercao, int k, const QVariant &dia)
    {
        QString erro;
        QVERIFY2(mAmb.exec(QStringLiteral("EXECUTE BLOCK (N INTEGER = ?, K INTEGER = ?, DIA DATE = ?) AS "
                                          "DECLARE I INTEGER = 0; DECLARE B INTEGER; BEGIN WHILE (I < N) DO BEGIN ")
                               + insercao + QStringLiteral("; I = I + 1; END END"),
                           {n, k, dia}, &erro),
                 qPrintable(erro));
    }

    QStringList comoAntes(Lista lista)
    {
        QStringList d;
        const RecordsetPtr rs = mAmb.db().openRecordset(QString::fromLatin1(kComoAntes[lista]));
        if (!rs)
            return {QStringLiteral("falhou: ") + mAmb.db().lastError()};
        // The same dates, written as the window writes them now: day and
        // month of two digits.
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            const QString texto = rs->value(0).toString();
            const QDate dia = QDate::fromString(texto, QStringLiteral("d/M/yyyy"));
            d << (dia.isValid() ? dia.toString(QStringLiteral("dd/MM/yyyy")) : texto);
        }
        return d;
    }

    ShtAmbiente mAmb;
    TestEnv::MessageLog mMsgs;
};

QTEST_MAIN(tst_frmArqLote)
#include "tst_frmArqLote.moc"
