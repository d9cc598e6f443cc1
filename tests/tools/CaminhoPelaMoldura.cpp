/*
 * Works the real windows through their own widgets and menu actions, so that their handlers run as
 * they do for a user. The rights are handled in two halves: marcaDireitos ticks them on screen and
 * lists what it ticked, direitosGravados reads them back from the database in the same
 * "name:letters" form, and a caller compares the two lists. Both depend on the letter order of
 * kLetras.
 */
#include "tests/tools/CaminhoPelaMoldura.h"

#include "app/frmLogin.h"
#include "app/frmMain.h"
#include "admin/frmSenha.h"
#include "donation/frmConWSCDI.h"

#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/axgrid.h"
#include "controls/frmListagem.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace CaminhoPelaMoldura {

namespace {

/** The rights' boxes, in the order of the users window's. */
constexpr const char kLetras[] = "CIAEP";

} // namespace

void entra(frmLogin &login, const QString &usuario, const QString &senha)
{
    login.txtUserName->setText(usuario);
    login.txtPassword->setText(senha);
    login.cmdOK->click();
}

// Counts the action's triggered signal during the call, because a key press by itself does not
// tell whether the item took it.
void aciona(frmMain &moldura, const char *item)
{
    QAction *a = moldura.Item(QString::fromLatin1(item));
    QVERIFY2(a, item);
    int escolhas = 0;
    const QMetaObject::Connection c = QObject::connect(a, &QAction::triggered, &moldura, [&escolhas] { ++escolhas; });
    if (a->shortcut().isEmpty()) {
        QVERIFY2(a->isEnabled(), item);
        a->trigger();
    } else {
        // A dialog just closed gives the frame its activation back (a
        // window manager does; the offscreen platform is told to).
        if (!moldura.isActiveWindow())
            moldura.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&moldura));
        QWidget *foco = QApplication::focusWidget();
        QTest::keySequence(foco && moldura.isAncestorOf(foco) ? foco : &moldura, a->shortcut());
    }
    QObject::disconnect(c);
    // A disabled item or an ambiguous key leaves the count at 0, and a double firing makes it 2;
    // both fail, as does a status panel that no longer shows its resting text.
    QVERIFY2(escolhas == 1 && moldura.painel(1)->text() == QStringLiteral("Situação"),
             qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(item), moldura.painel(1)->text())));
    QCoreApplication::processEvents();
}

void marcaDireitos(frmSenha &w, std::span<const Direitos> direitos, QStringList *marcados)
{
    for (const Direitos &d : direitos) {
        const QString rotulo = QString::fromUtf8(d.modulo);
        const QAbstractItemModel *lista = w.DLModulos->model();
        // Asks for all matches (-1), so a label listed twice fails instead of the first one being
        // taken.
        const QModelIndexList achados =
            lista->match(lista->index(0, 0), Qt::DisplayRole, rotulo, -1, Qt::MatchExactly);
        QVERIFY2(achados.size() == 1, qPrintable(QStringLiteral("%1: %2 na lista").arg(rotulo).arg(achados.size())));
        w.DLModulos->setCurrentIndex(achados.first());
        const QString letras = QString::fromLatin1(d.direitos);
        for (size_t i = 0; i < w.chkPermis.size(); ++i) {
            QCheckBox *caixa = w.chkPermis[i];
            if (caixa->isChecked() != letras.contains(QLatin1Char(kLetras[i]))) {
                QVERIFY(caixa->isEnabled());
                caixa->click();
            }
        }
        // The letters are kept as the caller wrote them, so they must follow the order of kLetras:
        // "AC" would not match the "CA" read back. A module with no letters is unticked and left
        // out, as direitosGravados leaves it out.
        if (!letras.isEmpty())
            *marcados << w.DLModulos->BoundText().toString() + QLatin1Char(':') + letras;
    }
    marcados->sort();
}

QStringList direitosGravados(DbConnection &seguranca, const QString &login)
{
    const RecordsetPtr rs = seguranca.openRecordset(
        QStringLiteral("SELECT M.NOME, P.CONSULTAR, P.INCLUIR, P.ALTERAR, P.EXCLUIR, P.IMPRIMIR FROM PERMISSAO P "
                       "JOIN MODULO M ON M.CODIGO=P.MODULO JOIN USUARIO U ON U.CODIGO=P.USUARIO WHERE U.LOGIN=?"),
        {login});
    if (!rs)
        return {seguranca.lastError()};
    QStringList gravados;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        QString letras;
        // Column 0 is the name, so right i is in column i + 1: 1,0,1,0,0 gives "CA".
        for (int i = 0; i < 5; ++i)
            if (rs->value(i + 1).toInt() != 0)
                letras += QLatin1Char(kLetras[i]);
        if (!letras.isEmpty())
            gravados << rs->value(0).toString().trimmed() + QLatin1Char(':') + letras;
    }
    gravados.sort();
    return gravados;
}

bool respondeNaEstrada(QDialog &d, int doacao)
{
    if (auto *cdi = qobject_cast<frmConWSCDI *>(&d)) {
        cdi->cboAvaliacao->setCurrentIndex(cdi->cboAvaliacao->findText(QStringLiteral("Apto")));
        cdi->cmdConfirmar->click();
        return true;
    }
    auto *lista = qobject_cast<frmListagem *>(&d);
    if (!lista)
        return false;
    lista->Atualiza();
    axgrid *g = lista->grdLista1;
    for (int r = 1; r <= g->rows(); ++r) {
        if (g->RowBookmark(r).toInt() == doacao) {
            g->setRow(r);
            emit g->Click();
            break;
        }
    }
    // Also true when no row held the donation: the answer says the dialog was recognised, not that
    // a row was chosen.
    return true;
}

} // namespace CaminhoPelaMoldura
