#pragma once

#include "session/Conexao.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

/** Answers the modal dialogs a call opens (the login at a change of user,
 *  the password dialog, the search), as a user would: each step gets the
 *  next modal window that shows up, in order. A box that shows a wait (a
 *  connection's, Conexao::NomeEspera, or a long save's) is no step: it goes
 *  by itself.
 *  A step that fails closes its dialog, and a modal window that shows once
 *  the steps are spent is closed and fails the test, naming it: a test that
 *  goes wrong ends, instead of waiting on a window nobody answers. */
class Piloto : public QObject
{
public:
    using Passo = std::function<void(QWidget *modal)>;

    explicit Piloto(QList<Passo> passos) : mPassos(std::move(passos))
    {
        mTimer.setInterval(5);
        QObject::connect(&mTimer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == mUltimo || !ePasso(modal))
                return;
            mUltimo = modal;
            if (mPassos.isEmpty()) {
                const QByteArray relato = QStringLiteral("a modal window no step expected: %1 \"%2\"")
                                              .arg(QString::fromLatin1(modal->metaObject()->className()),
                                                   modal->windowTitle())
                                              .toUtf8();
                fecha(modal);
                QTest::qFail(relato.constData(), __FILE__, __LINE__);
                return;
            }
            const QPointer<QWidget> dialogo = modal;
            mPassos.takeFirst()(modal);
            if (QTest::currentTestFailed() && dialogo && dialogo->isVisible())
                fecha(dialogo);
        });
        mTimer.start();
    }
    int restantes() const { return int(mPassos.size()); }

    /** Whether modal is a window a step answers: not a box that shows a
     *  wait (a QProgressDialog: a connection's, which closes when the
     *  connection is made or given up, or a long save's), which goes by
     *  itself. */
    static bool ePasso(const QWidget *modal)
    {
        return modal->objectName() != Conexao::NomeEspera && !qobject_cast<const QProgressDialog *>(modal);
    }

    /** Closes modal as its Esc would. */
    static void fecha(QWidget *modal)
    {
        if (auto *dialogo = qobject_cast<QDialog *>(modal))
            dialogo->reject();
        else
            modal->close();
    }

    /** Types a password and its confirmation into the password dialog and
     *  confirms (cancels when senha is null). */
    static Passo senha(const QString &senha, const QString &confirma)
    {
        return [senha, confirma](QWidget *modal) {
            if (senha.isNull()) {
                modal->findChild<QPushButton *>(QStringLiteral("cmdCancelar"))->click();
                return;
            }
            modal->findChild<QLineEdit *>(QStringLiteral("txtSenha"))->setText(senha);
            modal->findChild<QLineEdit *>(QStringLiteral("txtConfirma"))->setText(confirma);
            modal->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        };
    }

private:
    QList<Passo> mPassos;
    QPointer<QWidget> mUltimo;
    QTimer mTimer;
};
