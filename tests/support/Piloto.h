#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <utility>

/** Answers the modal dialogs a call opens (the login at a change of user,
 *  the password dialog, the search), as a user would: each step gets the
 *  next modal window that shows up, in order. */
class Piloto : public QObject
{
public:
    using Passo = std::function<void(QWidget *modal)>;

    explicit Piloto(QList<Passo> passos) : mPassos(std::move(passos))
    {
        mTimer.setInterval(5);
        QObject::connect(&mTimer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == mUltimo || mPassos.isEmpty())
                return;
            mUltimo = modal;
            mPassos.takeFirst()(modal);
        });
        mTimer.start();
    }
    int restantes() const { return int(mPassos.size()); }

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
