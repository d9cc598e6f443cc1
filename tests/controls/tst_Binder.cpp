/*
 * Checks how Binder carries values between controls and the fields of a record set, against a real
 * scratch database. In frmCadTeste, abre opens one row and loads the controls, a test changes
 * them, and salva moves them into the set and on to the table, where coluna reads the outcome. Row
 * 9 is made afresh by linhaNova, while row 2 is filled once and shared. The slots run in
 * declaration order on one connection, so a test that saves to row 2 puts it back, and others stop
 * at grava, which changes the set but not the table.
 */
#include "controls/Binder.h"
#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "session/Mensagens.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/support/TestEnv.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

/** A register as the data windows build one: each control bound to a field
 *  of the one row the window opens, written back on save. */
class frmCadTeste : public QWidget
{
public:
    // The controls already exist here, made by their member initializers, so the body can name,
    // fill and bind them. No row is open yet; that is left to abre.
    explicit frmCadTeste(DbConnection *db) : mDb(db)
    {
        setWindowTitle(QStringLiteral("Cadastro de Teste"));
        // The object names are what the data-driven tests pass to findChild to pick a control, so
        // they must match the names in the data tables.
        auto nomeia = [](QWidget *w, const char *nome) { w->setObjectName(QString::fromLatin1(nome)); };
        nomeia(txtNome, "txtNome");
        nomeia(mskCpf, "mskCpf");
        // With a mask, text() returns the fixed characters too: an empty box reads "..-" and not
        // an empty text, which the binder has to take as empty.
        mskCpf->setInputMask(QStringLiteral("999.999.999-99"));
        nomeia(txtNascimento, "txtNascimento");
        nomeia(txtUltima, "txtUltima");
        nomeia(txtPeso, "txtPeso");
        nomeia(txtFilhos, "txtFilhos");
        nomeia(txtVisitas, "txtVisitas");
        nomeia(chkFalecido, "chkFalecido");
        nomeia(dcbProfissao, "dcbProfissao");
        nomeia(dlsBairro, "dlsBairro");
        nomeia(cboSexo, "cboSexo");
        // The two texts are stored as they stand, not as codes. The buddy label below gives this
        // box its name in messages, since it is bound without a caption.
        cboSexo->addItems({QStringLiteral("Feminino"), QStringLiteral("Masculino")});
        (new QLabel(QStringLiteral("&Sexo:"), this))->setBuddy(cboSexo);
        nomeia(lblIdade, "lblIdade");
        nomeia(picFoto, "picFoto");
        nomeia(txtObs, "txtObs");

        // Each list reads its rows through a SelectData of its own, over the same connection as
        // the form.
        sdProfissao->setConexao(db);
        sdBairro->setConexao(db);
        dcbProfissao->setRowSource(sdProfissao, QStringLiteral("PROFISSAO"));
        dlsBairro->setRowSource(sdBairro, QStringLiteral("BAIRRO"));

        // The third argument is the caption used in messages; where it is left out, the binder
        // looks for a name in the window itself. The field names differ in case from the columns
        // on purpose of nothing but lookup: "nome" has to find NOME.
        mBinder.liga(txtNome, QStringLiteral("nome"), QStringLiteral("Nome"));
        mBinder.liga(mskCpf, QStringLiteral("CPF"));
        mBinder.liga(txtNascimento, QStringLiteral("Nascimento"), QStringLiteral("Nascimento"));
        mBinder.liga(txtUltima, QStringLiteral("ULTIMA"));
        mBinder.liga(txtPeso, QStringLiteral("PESO"), QStringLiteral("Peso"));
        mBinder.liga(txtFilhos, QStringLiteral("FILHOS"), QStringLiteral("Filhos"));
        mBinder.liga(txtVisitas, QStringLiteral("VISITAS"), QStringLiteral("Visitas"));
        mBinder.liga(chkFalecido, QStringLiteral("FALECIDO"));
        mBinder.liga(dcbProfissao, QStringLiteral("PROFISSAO"));
        mBinder.liga(dlsBairro, QStringLiteral("BAIRRO"));
        mBinder.liga(cboSexo, QStringLiteral("SEXO"));
        mBinder.liga(lblIdade, QStringLiteral("IDADE"));
        mBinder.liga(picFoto, QStringLiteral("FOTO"));
        mBinder.liga(txtObs, QStringLiteral("OBSERVACOES"));
    }

    /** Opens the row of codigo, replacing the record set shown. */
    bool abre(int codigo)
    {
        // The code is bound as a parameter. A null set means the query failed, and the binder then
        // keeps the set it had.
        mRs = mDb->openRecordset(QStringLiteral("SELECT * FROM PESSOA WHERE CODIGO = ?"), {codigo});
        if (!mRs)
            return false;
        // The set goes in before the load, because carrega fills the controls from the binder's
        // current set.
        mBinder.setRecordset(mRs);
        return mBinder.carrega(&erro);
    }

    // Saves in two steps: grava moves the controls into the record set, then UpdateBatch sends the
    // set's pending changes to the table. A refusal in the first step leaves the table untouched.
    bool salva()
    {
        if (!mBinder.grava(&erro))
            return false;
        if (!mRs->UpdateBatch()) {
            erro = mRs->lastError();
            return false;
        }
        return true;
    }

    // Made in declaration order before the constructor body runs, each as a child of the form,
    // which deletes them.
    QLineEdit *txtNome = new QLineEdit(this);
    QLineEdit *mskCpf = new QLineEdit(this);
    QLineEdit *txtNascimento = new QLineEdit(this);
    QLineEdit *txtUltima = new QLineEdit(this);
    QLineEdit *txtPeso = new QLineEdit(this);
    QLineEdit *txtFilhos = new QLineEdit(this);
    QLineEdit *txtVisitas = new QLineEdit(this);
    QCheckBox *chkFalecido = new QCheckBox(this);
    DataCombo *dcbProfissao = new DataCombo(this);
    DataList *dlsBairro = new DataList(this);
    QComboBox *cboSexo = new QComboBox(this);
    QLabel *lblIdade = new QLabel(this);
    QLabel *picFoto = new QLabel(this);
    QPlainTextEdit *txtObs = new QPlainTextEdit(this);
    SelectData *sdProfissao = new SelectData(this);
    SelectData *sdBairro = new SelectData(this);

    // Declared after the control pointers and destroyed before the QWidget base deletes the
    // controls, so the binder does not outlive what it is bound to.
    Binder mBinder;
    RecordsetPtr mRs;
    // Reason for the last failure reported by carrega, grava or UpdateBatch; the tests print it
    // when a step fails unexpectedly.
    QString erro;

private:
    // Borrowed from the test class, so the connection must outlive the form.
    DbConnection *mDb;
};

// Encodes a plain red picture in memory. The tests give it a size they can recognise after a trip
// through the database.
QByteArray png(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

} // namespace

/** A register-shaped window bound to a scratch table: every kind of control
 *  loads and writes its field, NULL stays NULL, and what a field cannot hold
 *  is refused with a message naming it. */
class tst_Binder : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    // Declared after mDir and so destroyed before it: the connection goes away before the
    // directory holding its database file is removed.
    DbConnection mDb;

    // Reads one column straight from the table, past any record set, so it shows what was really
    // saved. The column name is pasted into the statement because SQL takes parameters for values,
    // not for names.
    QVariant coluna(int codigo, const QString &nome)
    {
        bool ok = false;
        // ok tells a failed query from a NULL column, as both can come back as a null value; a
        // failure is written to the test output.
        const QVariant v = mDb.scalar(QStringLiteral("SELECT %1 FROM PESSOA WHERE CODIGO = ?").arg(nome), {codigo}, &ok);
        if (!ok)
            qWarning() << mDb.lastError();
        return v;
    }
    /** A fresh row 9 holding only its code and the given column. */
    void linhaNova(const QString &col = {}, const QVariant &valor = {})
    {
        // Removing the old row first lets the same primary key be inserted again, whatever the
        // previous test or data row left behind.
        QVERIFY(mDb.Execute(QStringLiteral("DELETE FROM PESSOA WHERE CODIGO = 9")));
        // With no column given, everything but the code is NULL. A null valor with a column given
        // also stores NULL, which checkStates uses.
        if (col.isEmpty())
            QVERIFY(mDb.Execute(QStringLiteral("INSERT INTO PESSOA (CODIGO) VALUES (9)")));
        else
            QVERIFY(mDb.Execute(QStringLiteral("INSERT INTO PESSOA (CODIGO, %1) VALUES (9, ?)").arg(col), {valor}));
    }

private slots:
    // Builds the database that all tests share. A failed check here makes QtTest skip the test
    // functions, since none can work without the connection.
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        const QString path = mDir.filePath(QStringLiteral("cadastro.fdb"));
        // Row 2 is inserted without a column list, so its values follow the order of the CREATE
        // TABLE; a new column needs a value there too. Its PROFISSAO and BAIRRO codes, both 2,
        // stand for Enfermeira and Boa Vista.
        TestEnv::createDatabase(path, QStringLiteral(
            "CREATE TABLE PROFISSAO (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40));\n"
            "CREATE TABLE BAIRRO (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40));\n"
            "CREATE TABLE PESSOA (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(10), CPF VARCHAR(14),\n"
            "  NASCIMENTO DATE, ULTIMA TIMESTAMP, PESO NUMERIC(9,2), FALECIDO SMALLINT, PROFISSAO INTEGER,\n"
            "  BAIRRO INTEGER, SEXO VARCHAR(10), IDADE INTEGER, FOTO BLOB SUB_TYPE 0, OBSERVACOES BLOB SUB_TYPE 1,\n"
            "  FILHOS SMALLINT, VISITAS INTEGER);\n"
            "INSERT INTO PROFISSAO VALUES (1, 'Pedreiro');\n"
            "INSERT INTO PROFISSAO VALUES (2, 'Enfermeira');\n"
            "INSERT INTO PROFISSAO VALUES (3, 'Motorista');\n"
            "INSERT INTO BAIRRO VALUES (1, 'Centro');\n"
            "INSERT INTO BAIRRO VALUES (2, 'Boa Vista');\n"
            "INSERT INTO PESSOA (CODIGO) VALUES (1);\n"
            "INSERT INTO PESSOA VALUES (2, 'Ana', '123.456.789-01', '1980-03-05', '2024-01-02 10:20:30', 72.5, -1,\n"
            "  2, 2, 'Feminino', 44, NULL, 'primeira linha', 2, 10);\n"));
        QVERIFY2(mDb.open(TestEnv::embedded(path)), qPrintable(mDb.lastError()));
        // Answers Ok at once in place of a message box, so a test that raises a message goes on
        // instead of waiting for a click. The text still reaches the output as a warning.
        Mensagens::setHook([](QMessageBox::Icon, const QString &, const QString &text, QMessageBox::StandardButtons) {
            qWarning() << "unexpected message" << text;
            return QMessageBox::Ok;
        });
    }

    // Opens a row that is NULL except for its code, checks the empty look of the controls, and
    // saves without touching them.
    void nullsShowEmptyAndStayNull()
    {
        linhaNova();
        frmCadTeste w(&mDb);
        QVERIFY2(w.abre(9), qPrintable(w.erro));
        QCOMPARE(w.txtNome->text(), QString());
        QCOMPARE(w.txtNascimento->text(), QString());
        QCOMPARE(w.txtPeso->text(), QString());
        // The third state stands for NULL; showing unchecked would make it look the same as a
        // stored 0.
        QCOMPARE(w.chkFalecido->checkState(), Qt::PartiallyChecked);
        QCOMPARE(w.dcbProfissao->currentIndex(), -1);
        QVERIFY(!w.dlsBairro->currentIndex().isValid());
        QCOMPARE(w.cboSexo->currentIndex(), -1);
        QCOMPARE(w.lblIdade->text(), QString());
        QVERIFY(w.picFoto->pixmap().isNull());

        QVERIFY2(w.salva(), qPrintable(w.erro));
        // Lists each column of PESSOA except the code, so a control that wrote an empty text, a 0
        // or a -1 in place of NULL is caught by name.
        for (const char *col : {"NOME", "CPF", "NASCIMENTO", "ULTIMA", "PESO", "FALECIDO", "PROFISSAO", "BAIRRO",
                                "SEXO", "IDADE", "FOTO", "OBSERVACOES", "FILHOS", "VISITAS"}) {
            const QVariant v = coluna(9, QString::fromLatin1(col));
            QVERIFY2(v.isNull(), qPrintable(QString::fromLatin1(col) + QStringLiteral(" = ") + v.toString()));
        }
    }

    // Columns: the control, the text put in it, the column it is bound to, the value the table
    // must hold, and the text a fresh load must show.
    void typedTextRoundTrips_data()
    {
        QTest::addColumn<QString>("controle");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("col");
        QTest::addColumn<QVariant>("gravado");
        QTest::addColumn<QString>("mostrado");

        QTest::newRow("text") << "txtNome" << "José" << "NOME" << QVariant("José") << "José";
        // Only digits are typed. The mask adds the points and the dash, and the text is stored
        // with them.
        QTest::newRow("masked box") << "mskCpf" << "98765432100" << "CPF" << QVariant("987.654.321-00")
                                    << "987.654.321-00";
        QTest::newRow("date") << "txtNascimento" << "05/03/1980" << "NASCIMENTO" << QVariant(QDate(1980, 3, 5))
                              << "05/03/1980";
        // Day comes before month, so 7/9/2001 is 7 September, and the zeros are put back when it
        // is shown.
        QTest::newRow("date without zeros") << "txtNascimento" << "7/9/2001" << "NASCIMENTO"
                                            << QVariant(QDate(2001, 9, 7)) << "07/09/2001";
        // A date alone in a timestamp column is stored as midnight, and midnight is shown without
        // a time.
        QTest::newRow("date and time") << "txtUltima" << "02/01/2024" << "ULTIMA"
                                       << QVariant(QDateTime(QDate(2024, 1, 2), QTime(0, 0))) << "02/01/2024";
        // The comma is the decimal mark, and the load shows both decimal places of NUMERIC(9,2):
        // 72,5 comes back as 72,50.
        QTest::newRow("decimal comma") << "txtPeso" << "72,5" << "PESO" << QVariant(72.5) << "72,50";
        // The thousands point is accepted when typed but not shown again: 1.234,56 is stored as
        // 1234.56 and shown as 1234,56.
        QTest::newRow("decimal with thousands") << "txtPeso" << "1.234,56" << "PESO" << QVariant(1234.56)
                                                << "1234,56";
        QTest::newRow("label") << "lblIdade" << "44" << "IDADE" << QVariant(44) << "44";
        QTest::newRow("memo") << "txtObs" << "linha 1\nlinha 2" << "OBSERVACOES" << QVariant("linha 1\nlinha 2")
                              << "linha 1\nlinha 2";
    }

    // Types the text and saves in one window, checks the stored value, then loads it in a second
    // window and compares what is shown there.
    void typedTextRoundTrips()
    {
        QFETCH(QString, controle);
        QFETCH(QString, digitado);
        QFETCH(QString, col);
        QFETCH(QVariant, gravado);
        QFETCH(QString, mostrado);
        linhaNova();
        {
            // The inner scope destroys this window before the checks, so the later load can come
            // from the table and not from controls or a set still in memory.
            frmCadTeste w(&mDb);
            QVERIFY(w.abre(9));
            QWidget *c = w.findChild<QWidget *>(controle);
            if (auto *le = qobject_cast<QLineEdit *>(c))
                le->setText(digitado);
            else if (auto *pe = qobject_cast<QPlainTextEdit *>(c))
                pe->setPlainText(digitado);
            else
                qobject_cast<QLabel *>(c)->setText(digitado);
            QVERIFY2(w.salva(), qPrintable(w.erro));
        }
        const QVariant v = coluna(9, col);
        // Numbers and dates are compared by value, as their text form may differ (72.5 against
        // 72.50). What remains, the integer label included, is compared as text.
        if (gravado.typeId() == QMetaType::Double)
            QCOMPARE(v.toDouble(), gravado.toDouble());
        else if (gravado.typeId() == QMetaType::QDate)
            QCOMPARE(v.toDate(), gravado.toDate());
        else if (gravado.typeId() == QMetaType::QDateTime)
            QCOMPARE(v.toDateTime(), gravado.toDateTime());
        else
            QCOMPARE(v.toString(), gravado.toString());

        frmCadTeste w(&mDb);
        QVERIFY(w.abre(9));
        QWidget *c = w.findChild<QWidget *>(controle);
        QString texto;
        if (auto *le = qobject_cast<QLineEdit *>(c))
            texto = le->text();
        else if (auto *pe = qobject_cast<QPlainTextEdit *>(c))
            texto = pe->toPlainText();
        else
            texto = qobject_cast<QLabel *>(c)->text();
        QCOMPARE(texto, mostrado);
        // Saved again unchanged, the row stays as it is.
        QVERIFY(w.mBinder.grava(&w.erro));
        // The shown form may differ from the stored one, as 72,50 does from 72.5, and that
        // difference must not count as a change.
        QVERIFY(!w.mRs->hasPendingChanges());
    }

    // An empty mensagem marks a row whose text must be accepted. Otherwise it holds the caption
    // that the refusal has to mention.
    void clearedAndWrongValues_data()
    {
        QTest::addColumn<QString>("controle");
        QTest::addColumn<QString>("col");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("mensagem");

        // Emptied: NULL, but a text that was there becomes an empty text.
        QTest::newRow("date emptied") << "txtNascimento" << "NASCIMENTO" << "" << "";
        // The mask turns this empty text into "..-", so the row also checks that bare mask
        // characters are taken as nothing typed.
        QTest::newRow("masked box emptied") << "mskCpf" << "CPF" << "" << "";
        // Two blanks rather than an empty text: blanks alone count as emptied, not as a wrong
        // number.
        QTest::newRow("decimal emptied") << "txtPeso" << "PESO" << "  " << "";
        QTest::newRow("impossible date") << "txtNascimento" << "NASCIMENTO" << "31/02/1980" << "Nascimento";
        QTest::newRow("not a number") << "txtPeso" << "PESO" << "72,5kg" << "Peso";
        // Beyond what the column holds: refused, not stored wrapped round or rounded.
        QTest::newRow("small integer too large") << "txtFilhos" << "FILHOS" << "70000" << "Filhos";
        // The largest INTEGER is 2147483647. Cut to 32 bits, 3000000000 would be stored as
        // -1294967296; in the row above, 70000 cut to 16 bits would become 4464.
        QTest::newRow("integer too large") << "txtVisitas" << "VISITAS" << "3000000000" << "Visitas";
        // One below the smallest INTEGER, -2147483648; wrapped round it would turn into
        // 2147483647.
        QTest::newRow("integer too small") << "txtVisitas" << "VISITAS" << "-2147483649" << "Visitas";
        QTest::newRow("decimal too large") << "txtPeso" << "PESO" << "1000000000000" << "Peso";
        // Three decimal places for a column with two: storing it would mean rounding away a digit
        // the user typed.
        QTest::newRow("decimal beyond its places") << "txtPeso" << "PESO" << "72,555" << "Peso";
    }

    // A number that could be read two ways (a leading zero, a point and
    // three digits) is refused saying both readings, not called no number
    // or no whole number.
    void numeroDeDoisModos_data()
    {
        QTest::addColumn<QString>("controle");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("mensagem");
        // With the point as thousands mark this is 1000, with the point as decimal mark it is 1.
        // Even a whole-number box offers both readings.
        QTest::newRow("inteiro") << "txtVisitas" << "01.000"
                                 << "O valor informado em Visitas, \"01.000\", pode ser lido de dois modos, 1000 ou "
                                    "1: digite-o sem o zero à esquerda.";
        // The same doubt in a decimal box: 12500 by thousands, 12,5 by decimals. The second
        // reading is written with a comma, as the user would type it.
        QTest::newRow("decimal") << "txtPeso" << "012.500"
                                 << "O valor informado em Peso, \"012.500\", pode ser lido de dois modos, 12500 ou "
                                    "12,5: digite-o sem o zero à esquerda.";
    }

    // Compares the whole message, not a part of it, so the caption, the typed text and both
    // readings are all fixed by the data rows.
    void numeroDeDoisModos()
    {
        QFETCH(QString, controle);
        QFETCH(QString, digitado);
        QFETCH(QString, mensagem);
        frmCadTeste w(&mDb);
        QVERIFY(w.abre(2));
        auto *box = w.findChild<QLineEdit *>(controle);
        QVERIFY(box);
        box->setText(digitado);
        QVERIFY(!w.mBinder.grava(&w.erro));
        QCOMPARE(w.erro, mensagem);
        // The binder also remembers which control it refused, so a window can put the cursor
        // there.
        QCOMPARE(w.mBinder.controleComErro(), box);
    }

    // Works on row 2 because the columns tried there start with a value, so emptying or spoiling
    // the box is a real change.
    void clearedAndWrongValues()
    {
        QFETCH(QString, controle);
        QFETCH(QString, col);
        QFETCH(QString, digitado);
        QFETCH(QString, mensagem);
        frmCadTeste w(&mDb);
        QVERIFY(w.abre(2));
        // Guards the test itself: if the column were already NULL, the emptied rows would pass
        // without proving anything.
        const QVariant antes = coluna(2, col);
        QVERIFY(!antes.isNull());
        auto *box = w.findChild<QLineEdit *>(controle);
        box->setText(digitado);
        if (mensagem.isEmpty()) {
            // Stops at grava and looks at the record set. Without UpdateBatch the table keeps its
            // values, so each data row finds row 2 unchanged.
            QVERIFY2(w.mBinder.grava(&w.erro), qPrintable(w.erro));
            const QVariant v = w.mRs->value(col);
            // True for the date and the decimal, which must be NULL, and false for CPF, which must
            // hold an empty text.
            QCOMPARE(v.isNull(), col != QLatin1String("CPF"));
            if (!v.isNull())
                QCOMPARE(v.toString(), QString());
        } else {
            QVERIFY(!w.mBinder.grava(&w.erro));
            // The message has to carry both the caption and the text typed, so the user can see
            // which entry is meant.
            QVERIFY2(w.erro.contains(mensagem) && w.erro.contains(digitado.trimmed()), qPrintable(w.erro));
            QCOMPARE(w.mBinder.controleComErro(), box);
            // A refused value leaves no trace in the set, so a later UpdateBatch would have
            // nothing to send.
            QVERIFY(!w.mRs->hasPendingChanges());
        }
    }

    // Columns: the stored value, the state it must show, the state then chosen, and the value the
    // table must hold after the save.
    void checkStates_data()
    {
        QTest::addColumn<QVariant>("guardado");
        QTest::addColumn<int>("mostrado");
        QTest::addColumn<int>("escolhido"); // -1: left as shown
        QTest::addColumn<QVariant>("gravado");

        const QVariant nulo;
        QTest::newRow("NULL stays undecided") << nulo << int(Qt::PartiallyChecked) << -1 << nulo;
        // Any choice ends the NULL: checked stores 1 and, in the next row, unchecked stores 0.
        QTest::newRow("NULL then checked") << nulo << int(Qt::PartiallyChecked) << int(Qt::Checked) << QVariant(1);
        QTest::newRow("NULL then unchecked") << nulo << int(Qt::PartiallyChecked) << int(Qt::Unchecked)
                                             << QVariant(0);
        // Any -1 counts as checked, but a fresh check writes 1. Left alone, the box must keep the
        // -1 and not rewrite it as 1.
        QTest::newRow("-1 reads checked and stays") << QVariant(-1) << int(Qt::Checked) << -1 << QVariant(-1);
        QTest::newRow("-1 unchecked") << QVariant(-1) << int(Qt::Checked) << int(Qt::Unchecked) << QVariant(0);
        QTest::newRow("0 checked") << QVariant(0) << int(Qt::Unchecked) << int(Qt::Checked) << QVariant(1);
        QTest::newRow("1 unchecked") << QVariant(1) << int(Qt::Checked) << int(Qt::Unchecked) << QVariant(0);
    }

    // Puts the stored value in a new row 9, compares the state shown, applies the choice if there
    // is one, saves, and reads the column back.
    void checkStates()
    {
        QFETCH(QVariant, guardado);
        QFETCH(int, mostrado);
        QFETCH(int, escolhido);
        QFETCH(QVariant, gravado);
        linhaNova(QStringLiteral("FALECIDO"), guardado);
        {
            frmCadTeste w(&mDb);
            QVERIFY(w.abre(9));
            QCOMPARE(int(w.chkFalecido->checkState()), mostrado);
            // Qt::Unchecked is 0 and so a real choice, which is why -1 is the mark for leaving the
            // box alone.
            if (escolhido >= 0)
                w.chkFalecido->setCheckState(Qt::CheckState(escolhido));
            QVERIFY2(w.salva(), qPrintable(w.erro));
        }
        const QVariant v = coluna(9, QStringLiteral("FALECIDO"));
        QCOMPARE(v.isNull(), gravado.isNull());
        // toInt gives 0 for a NULL, so the null check above comes first; without it a NULL could
        // pass for a stored 0.
        if (!gravado.isNull())
            QCOMPARE(v.toInt(), gravado.toInt());
    }

    void combosStoreTheirCodesAndTexts()
    {
        frmCadTeste w(&mDb);
        // The spies are made before abre so that they catch the signals sent during the load.
        QSignalSpy mudou(w.dcbProfissao, &DataCombo::Change);
        QSignalSpy mudouLista(w.dlsBairro, &DataList::Change);
        QVERIFY(w.abre(2));
        // The binding's choice is announced as a user's would be.
        QCOMPARE(mudou.count(), 1);
        QCOMPARE(mudouLista.count(), 1);
        // The row holds code 2, and the combo shows the name that belongs to it.
        QCOMPARE(w.dcbProfissao->currentText(), QStringLiteral("Enfermeira"));
        QCOMPARE(w.dlsBairro->currentIndex().data().toString(), QStringLiteral("Boa Vista"));
        QCOMPARE(w.cboSexo->currentText(), QStringLiteral("Feminino"));

        const int motorista = w.dcbProfissao->findText(QStringLiteral("Motorista"));
        // Setting the index from code does not make a QComboBox emit activated, so the test emits
        // it next to act out a user's pick.
        w.dcbProfissao->setCurrentIndex(motorista);
        emit w.dcbProfissao->activated(motorista);
        // Searches the list by its shown text from the first row on; value(0) gives an invalid
        // index if nothing matches, and the BAIRRO check below would then fail.
        const QModelIndex centro = w.dlsBairro->model()->match(w.dlsBairro->model()->index(0, 0), Qt::DisplayRole,
                                                               QStringLiteral("Centro")).value(0);
        w.dlsBairro->setCurrentIndex(centro);
        w.cboSexo->setCurrentText(QStringLiteral("Masculino"));
        QVERIFY2(w.salva(), qPrintable(w.erro));
        // Motorista has code 3 and Centro code 1: the lists store codes, while cboSexo stores its
        // text.
        QCOMPARE(coluna(2, QStringLiteral("PROFISSAO")).toInt(), 3);
        QCOMPARE(coluna(2, QStringLiteral("BAIRRO")).toInt(), 1);
        QCOMPARE(coluna(2, QStringLiteral("SEXO")).toString(), QStringLiteral("Masculino"));

        // A stored text the list does not offer is shown and kept.
        QVERIFY(mDb.Execute(QStringLiteral("UPDATE PESSOA SET SEXO = 'Ignorado' WHERE CODIGO = 2")));
        QVERIFY(w.abre(2));
        QCOMPARE(w.cboSexo->currentText(), QStringLiteral("Ignorado"));
        QVERIFY(w.salva());
        QCOMPARE(coluna(2, QStringLiteral("SEXO")).toString(), QStringLiteral("Ignorado"));
        // Puts back the three columns this test saved to row 2, since later tests open the same
        // row.
        QVERIFY(mDb.Execute(QStringLiteral("UPDATE PESSOA SET SEXO = 'Feminino', PROFISSAO = 2, BAIRRO = 2 WHERE CODIGO = 2")));
    }

    // Follows the picture through four windows in turn: stored from bytes, loaded and saved again,
    // replaced by a pixmap, and cleared.
    void pictureFromBlob()
    {
        linhaNova();
        const QByteArray foto = png(40, 30);
        {
            frmCadTeste w(&mDb);
            QVERIFY(w.abre(9));
            // Given the encoded bytes and not just a pixmap, the label can hand back the same
            // bytes on save, which the comparison after this block requires.
            QVERIFY(Binder::setImagem(w.picFoto, foto));
            QVERIFY2(w.salva(), qPrintable(w.erro));
        }
        QCOMPARE(coluna(9, QStringLiteral("FOTO")).toByteArray(), foto);
        {
            frmCadTeste w(&mDb);
            QVERIFY(w.abre(9));
            QCOMPARE(w.picFoto->pixmap().size(), QSize(40, 30));
            // Saved again, the very bytes stay.
            QVERIFY(w.mBinder.grava(&w.erro));
            QVERIFY(!w.mRs->hasPendingChanges());
            // A picture put on the label by other code is stored as a picture too.
            QPixmap outra(8, 6);
            outra.fill(Qt::blue);
            // Only a pixmap is set here, with no encoded bytes beside it, so the save has to
            // encode the picture itself.
            w.picFoto->setPixmap(outra);
            QVERIFY(w.salva());
        }
        QImage lida;
        QVERIFY(lida.loadFromData(coluna(9, QStringLiteral("FOTO")).toByteArray()));
        // The size is enough to tell the new picture from the old 40 by 30 one; the encoded bytes
        // are not compared, as the test has no copy of them.
        QCOMPARE(lida.size(), QSize(8, 6));
        {
            frmCadTeste w(&mDb);
            QVERIFY(w.abre(9));
            // A label without a picture is stored as NULL, not as an empty blob.
            w.picFoto->clear();
            QVERIFY(w.salva());
        }
        QVERIFY(coluna(9, QStringLiteral("FOTO")).isNull());
    }

    // Both columns are VARCHAR(10). "Maria Clara" has 11 characters and "Não informado" has 13.
    void overLongTextRefusedNamingTheField_data()
    {
        QTest::addColumn<QString>("controle");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("nome");
        QTest::newRow("line box") << "txtNome" << "Maria Clara" << "Nome";
        // This box was bound without a caption, so the expected name has to come from its buddy
        // label "&Sexo:", freed of the ampersand and the colon.
        QTest::newRow("value list") << "cboSexo" << "Não informado" << "Sexo";
    }

    void overLongTextRefusedNamingTheField()
    {
        QFETCH(QString, controle);
        QFETCH(QString, texto);
        QFETCH(QString, nome);
        frmCadTeste w(&mDb);
        QVERIFY(w.abre(2));
        // A valid change beside the refused one. It is bound after txtNome and before cboSexo, and
        // it too must be gone from the set after the refusal.
        w.txtPeso->setText(QStringLiteral("80,1"));
        QWidget *c = w.findChild<QWidget *>(controle);
        if (auto *le = qobject_cast<QLineEdit *>(c)) {
            le->setText(texto);
        } else {
            auto *cb = qobject_cast<QComboBox *>(c);
            // The combo is not editable, so setCurrentText can select only a text the list already
            // has; hence the item is added first.
            cb->addItem(texto);
            cb->setCurrentText(texto);
        }
        QVERIFY(!w.salva());
        // The message must state the limit of 10 characters along with the name of the box.
        QVERIFY2(w.erro.contains(nome) && w.erro.contains(QStringLiteral("10")), qPrintable(w.erro));
        QCOMPARE(w.mBinder.controleComErro(), c);
        // Nothing cut, nothing half-written: the row is as it was.
        QVERIFY(!w.mRs->hasPendingChanges());
        QCOMPARE(coluna(2, QStringLiteral("NOME")).toString(), QStringLiteral("Ana"));
        // The weight typed above, 80,1, must not have reached the table on its own.
        QCOMPARE(coluna(2, QStringLiteral("PESO")).toDouble(), 72.5);
    }

    // Each row names one box of the window built in nomeDaCaixa and the caption expected for it;
    // an empty caption means no name may be found.
    void nomeDaCaixa_data()
    {
        QTest::addColumn<QString>("caixa");
        QTest::addColumn<QString>("nome");
        QTest::newRow("legenda dada") << "txtDada" << "Peso (kg)";
        QTest::newRow("rótulo acima na grade") << "txtAcima" << "Registro";
        QTest::newRow("sem legenda, nome acessível") << "txtAno" << "Registro (ano)";
        QTest::newRow("rótulo à esquerda na grade") << "txtEsquerda" << "Peso";
        QTest::newRow("rótulo antes na linha") << "txtLinha" << "Hora";
        QTest::newRow("linha de formulário") << "txtForm" << "Observações";
        QTest::newRow("rótulo com buddy") << "txtBuddy" << "Sexo";
        QTest::newRow("caixa de marcar") << "chkMarca" << "Falecido";
        QTest::newRow("abaixo de um rótulo de dados") << "txtSemNome" << "";
    }

    /** What the user calls each bound box, never its field: the caption the
     *  window placed with it, or the name given where it has none. */
    void nomeDaCaixa()
    {
        QFETCH(QString, caixa);
        QFETCH(QString, nome);
        // Holds one box for each way of finding a name. The window is not shown, so names must
        // come from layouts and properties, not from positions on screen.
        QWidget janela;
        auto *grade = new QGridLayout(&janela);
        Binder binder;
        auto caixaNova = [&](const char *objeto) {
            auto *c = new QLineEdit(&janela);
            c->setObjectName(QString::fromLatin1(objeto));
            return c;
        };
        // Has the label "Peso" right above it and a caption given to liga; the given caption "Peso
        // (kg)" must win.
        auto *dada = caixaNova("txtDada");
        grade->addWidget(new QLabel(QStringLiteral("Peso"), &janela), 0, 0);
        grade->addWidget(dada, 1, 0);
        binder.liga(dada, QStringLiteral("PESO"), QStringLiteral("Peso (kg)"));
        auto *acima = caixaNova("txtAcima");
        // Sits at row 1, column 2, with nothing above it and a box, not a label, on its left. That
        // leaves the accessible name.
        auto *ano = caixaNova("txtAno");
        ano->setAccessibleName(QStringLiteral("Registro (ano)"));
        grade->addWidget(new QLabel(QStringLiteral("Registro"), &janela), 0, 1);
        grade->addWidget(acima, 1, 1);
        grade->addWidget(ano, 1, 2);
        binder.liga(acima, QStringLiteral("CODIGO"));
        binder.liga(ano, QStringLiteral("IDADE"));
        // Above this box is another box, so the label on its left names it, without the colon:
        // "Peso:" becomes "Peso".
        auto *esquerda = caixaNova("txtEsquerda");
        grade->addWidget(new QLabel(QStringLiteral("Peso:"), &janela), 2, 0);
        grade->addWidget(esquerda, 2, 1);
        binder.liga(esquerda, QStringLiteral("PESO"));
        auto *linha = new QHBoxLayout;
        auto *naLinha = caixaNova("txtLinha");
        linha->addWidget(new QLabel(QStringLiteral("Hora"), &janela));
        // The spacing is a layout item of its own between label and box, so the search has to step
        // over it to reach "Hora".
        linha->addSpacing(4);
        linha->addWidget(naLinha);
        grade->addLayout(linha, 3, 0, 1, 3);
        binder.liga(naLinha, QStringLiteral("ULTIMA"));
        auto *form = new QFormLayout;
        auto *noForm = caixaNova("txtForm");
        // QFormLayout makes the label from this text. The ampersand of the shortcut and the colon
        // are not part of the name.
        form->addRow(QStringLiteral("&Observações:"), noForm);
        grade->addLayout(form, 4, 0, 1, 3);
        binder.liga(noForm, QStringLiteral("OBSERVACOES"));
        // The label is not put in the layout at all, so the buddy link is the one thing that ties
        // it to the box.
        auto *buddy = caixaNova("txtBuddy");
        (new QLabel(QStringLiteral("Se&xo"), &janela))->setBuddy(buddy);
        grade->addWidget(buddy, 5, 2);
        binder.liga(buddy, QStringLiteral("SEXO"));
        // A check box carries its own caption, "Falecido" once the ampersand is taken out.
        auto *marca = new QCheckBox(QStringLiteral("&Falecido"), &janela);
        marca->setObjectName(QStringLiteral("chkMarca"));
        grade->addWidget(marca, 6, 0);
        binder.liga(marca, QStringLiteral("FALECIDO"));
        // A label that shows data names nothing.
        auto *dados = new QLabel(QStringLiteral("Ana"), &janela);
        auto *semNome = caixaNova("txtSemNome");
        grade->addWidget(dados, 7, 0);
        grade->addWidget(semNome, 8, 0);
        // Binding the label marks its text "Ana" as data. Otherwise the box below, in the same
        // column, would be called "Ana".
        binder.liga(dados, QStringLiteral("NOME"));
        binder.liga(semNome, QStringLiteral("CPF"));

        QWidget *c = janela.findChild<QWidget *>(caixa);
        QVERIFY(c);
        QCOMPARE(Binder::nomeDaCaixa(c), nome);
        // The field can be asked of the control alone, without the binder that bound it, and both
        // answers must agree.
        QVERIFY(!Binder::campoLigado(c).isEmpty());
        QCOMPARE(Binder::campoLigado(c), binder.campo(c));
        // Unbinding has to clear what was noted for the control, or it would still seem bound to
        // its old field.
        binder.desliga(c);
        QCOMPARE(Binder::campoLigado(c), QString());
    }

    /** A CPF pasted in the box right of "Registro": the message names the
     *  box as the user knows it, never its column. */
    void mensagemNomeiaACaixaNaoAColuna()
    {
        QWidget janela;
        auto *grade = new QGridLayout(&janela);
        auto *numero = new QLineEdit(&janela);
        auto *ano = new QLineEdit(&janela);
        auto *semNome = new QLineEdit(&janela);
        grade->addWidget(new QLabel(QStringLiteral("Registro"), &janela), 0, 0);
        grade->addWidget(numero, 1, 0);
        grade->addWidget(ano, 1, 1);
        // Row 2, column 3 has no label above it or on its left, and no other name is given, so
        // this box stays without one.
        grade->addWidget(semNome, 2, 3);
        ano->setAccessibleName(QStringLiteral("Registro (ano)"));
        Binder binder;
        binder.liga(numero, QStringLiteral("CODIGO"));
        binder.liga(ano, QStringLiteral("IDADE"));
        binder.liga(semNome, QStringLiteral("PESO"));
        binder.setRecordset(mDb.openRecordset(QStringLiteral("SELECT * FROM PESSOA WHERE CODIGO = 2")));
        QVERIFY(binder.carrega());
        ano->setText(QStringLiteral("384.716.052-44"));
        QString erro;
        QVERIFY(!binder.grava(&erro));
        // The full text is compared: it gives the accessible name, the reason and the text
        // entered, and no column name.
        QCOMPARE(erro, QStringLiteral("O valor informado em Registro (ano) não é um número inteiro: 384.716.052-44"));
        QCOMPARE(binder.controleComErro(), ano);
        // Made valid again so that the next refusal can come only from numero.
        ano->setText(QStringLiteral("26"));
        numero->setText(QStringLiteral("x1"));
        QVERIFY(!binder.grava(&erro));
        // The word right after the name matters: a message about "Registro (ano)" would also
        // contain "Registro", but not "em Registro não".
        QVERIFY2(erro.contains(QStringLiteral("em Registro não")), qPrintable(erro));
        // A box nobody named: pointed at by the cursor, not by its column.
        numero->setText(QStringLiteral("2"));
        semNome->setText(QStringLiteral("72kg"));
        QVERIFY(!binder.grava(&erro));
        // With no name to give, the message must not fall back on the column; controleComErro
        // still tells which box it was.
        QVERIFY2(!erro.contains(QStringLiteral("PESO")), qPrintable(erro));
        QCOMPARE(binder.controleComErro(), semNome);
    }

    // Binds controls by their properties: Tag names the table and DataField the field. The tag
    // "pessoa" must match PESSOA in spite of its case.
    void bindsByTag()
    {
        QWidget janela;
        auto *nome = new QLineEdit(&janela);
        nome->setProperty("Tag", QStringLiteral("pessoa"));
        nome->setProperty("DataField", QStringLiteral("NOME"));
        auto *foto = new QLineEdit(&janela);
        // The tag differs from the table asked for, so this box stays unbound even though its
        // DataField is a real column.
        foto->setProperty("Tag", QStringLiteral("FOTO"));
        foto->setProperty("DataField", QStringLiteral("NOME"));
        Binder binder;
        binder.ligaPorMarca(&janela, QStringLiteral("PESSOA"));
        QCOMPARE(binder.campo(nome), QStringLiteral("NOME"));
        QCOMPARE(binder.campo(foto), QString());
        // A month box (bags' expiry months): shown and typed as "mar/2024".
        auto *mes = new QLineEdit(&janela);
        // The fourth argument is the display format, which replaces the usual dd/MM/yyyy for this
        // box both when shown and when read.
        binder.liga(mes, QStringLiteral("NASCIMENTO"), QStringLiteral("Mês"), QStringLiteral("MMM/yyyy"));
        binder.setRecordset(mDb.openRecordset(QStringLiteral("SELECT * FROM PESSOA WHERE CODIGO = 2")));
        QVERIFY(binder.carrega());
        QCOMPARE(nome->text(), QStringLiteral("Ana"));
        QCOMPARE(foto->text(), QString());
        QCOMPARE(mes->text(), QStringLiteral("mar/1980"));
        // The month is accepted with a capital letter. As the text has no day, the value becomes
        // the first of the month, 1 December 2025.
        mes->setText(QStringLiteral("Dez/2025"));
        QVERIFY(binder.grava());
        QCOMPARE(binder.recordset()->value(QStringLiteral("NASCIMENTO")).toDate(), QDate(2025, 12, 1));
        // A number is not taken for a month name here, so the entry is refused under the caption
        // "Mês".
        mes->setText(QStringLiteral("13/2025"));
        QString erro;
        QVERIFY(!binder.grava(&erro));
        QVERIFY2(erro.contains(QStringLiteral("Mês")), qPrintable(erro));
    }

    /** A box left as its load showed it is nobody's change: the save
     *  writes nothing of it, even where its text says less than the field
     *  holds (a month box over a day). Edited is what differs from that. */
    void boxAsLoadedWritesNothing()
    {
        // The month box is the hard case: it shows mar/1980 for 5 March 1980, so writing its text
        // back would move the date to 1 March.
        QWidget janela;
        auto *mes = new QLineEdit(&janela);
        auto *nome = new QLineEdit(&janela);
        Binder binder;
        binder.liga(mes, QStringLiteral("NASCIMENTO"), QStringLiteral("Mês"), QStringLiteral("MMM/yyyy"));
        binder.liga(nome, QStringLiteral("NOME"));
        binder.setRecordset(mDb.openRecordset(QStringLiteral("SELECT * FROM PESSOA WHERE CODIGO = 2")));
        QVERIFY(binder.carrega());
        QVERIFY(!Binder::editada(mes));
        QVERIFY(binder.grava());
        QVERIFY(!binder.recordset()->hasPendingChanges());
        // The day 5 survives because the untouched box was passed over, not read again.
        QCOMPARE(binder.recordset()->value(QStringLiteral("NASCIMENTO")).toDate(), QDate(1980, 3, 5));
        // A change of case alone counts as an edit, and typing the loaded text again undoes it:
        // the comparison is with the text loaded, not a flag set on typing.
        nome->setText(QStringLiteral("ANA"));
        QVERIFY(Binder::editada(nome));
        nome->setText(QStringLiteral("Ana"));
        QVERIFY(!Binder::editada(nome));
        // Once edited, the box is read as a whole month, so the stored day is given up and the
        // result is 1 April.
        mes->setText(QStringLiteral("abr/1980"));
        QVERIFY(Binder::editada(mes));
        QVERIFY(binder.grava());
        QCOMPARE(binder.recordset()->value(QStringLiteral("NASCIMENTO")).toDate(), QDate(1980, 4, 1));
    }

    // Loads two rows one after the other in the same window, which checks that the controls follow
    // the new set.
    void rebindsWhenTheSetIsReplacedAndKeepsStoredTime()
    {
        linhaNova();
        frmCadTeste w(&mDb);
        QVERIFY(w.abre(9));
        QCOMPARE(w.txtNome->text(), QString());
        // Replaces the empty row 9 by the filled row 2, so a control still tied to the first set
        // would stay empty.
        QVERIFY(w.abre(2));
        QCOMPARE(w.txtNome->text(), QStringLiteral("Ana"));
        QCOMPARE(w.mskCpf->text(), QStringLiteral("123.456.789-01"));
        QCOMPARE(w.txtNascimento->text(), QStringLiteral("05/03/1980"));
        // A time other than midnight is shown down to the seconds, unlike the bare date of a
        // midnight value.
        QCOMPARE(w.txtUltima->text(), QStringLiteral("02/01/2024 10:20:30"));
        QCOMPARE(w.txtPeso->text(), QStringLiteral("72,50"));
        QCOMPARE(w.chkFalecido->checkState(), Qt::Checked);
        QCOMPARE(w.lblIdade->text(), QStringLiteral("44"));
        QCOMPARE(w.txtObs->toPlainText(), QStringLiteral("primeira linha"));

        QVERIFY(w.mBinder.grava(&w.erro));
        QVERIFY(!w.mRs->hasPendingChanges());
        // The seconds may be left out and count as zero: this is stored as 08:00:00.
        w.txtUltima->setText(QStringLiteral("03/01/2024 08:00"));
        QVERIFY(w.salva());
        QCOMPARE(coluna(2, QStringLiteral("ULTIMA")).toDateTime(), QDateTime(QDate(2024, 1, 3), QTime(8, 0)));
        // Gives row 2 its first timestamp again after the save above.
        QVERIFY(mDb.Execute(QStringLiteral("UPDATE PESSOA SET ULTIMA = '2024-01-02 10:20:30' WHERE CODIGO = 2")));

        // A bound field missing from the new set is reported.
        RecordsetPtr parcial = mDb.openRecordset(QStringLiteral("SELECT CODIGO, NOME FROM PESSOA WHERE CODIGO = 2"));
        // The new set has NOME but lacks most of the bound fields. The load must fail and name the
        // missing column itself, as this is a fault of the query and not of an entry.
        w.mBinder.setRecordset(parcial);
        QString erro;
        QVERIFY(!w.mBinder.carrega(&erro));
        QVERIFY2(erro.contains(QStringLiteral("PESO")), qPrintable(erro));
        QCOMPARE(w.txtNome->text(), QStringLiteral("Ana"));
    }
};

// Makes the application object that widgets need and runs the slots. The moc file is included
// because a Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_Binder)
#include "tst_Binder.moc"
